/*
 * Adapts the general hash table to integer keys by wrapping each Integer in a tInteger object.
 * Lookups and removal pass a key on the stack, since the table never takes it over, while setValue
 * hands over a heap key. All other calls forward to the one table owned here.
 */
#include "foundation/integerhash.h"

namespace kdn {

Integer tIntHashIterator::getIntKey() {
  tComparable *key = tHashTableIterator::getKey();
  auto *i = dynamic_cast<tInteger *>(key);
  // A nil key, as after a removal or past the end, fails the cast too and is reported as "nil".
  if (!i) throw Exception(u"Wrong type. Expecting tInteger, got " + (key ? key->ClassName() : String(u"nil")));
  return i->value();
}

tIntegerHash::tIntegerHash(Integer AInitialCapacity)
    : fHashTable(std::make_unique<tHashTable>(AInitialCapacity, 0.75, nullptr, true)) {}

tIntegerHash::~tIntegerHash() = default;

std::unique_ptr<tIntHashIterator> tIntegerHash::getIterator() {
  return std::make_unique<tIntHashIterator>(fHashTable.get());
}

bool tIntegerHash::containsKey(Integer AKey) {
  tInteger key(AKey);
  return fHashTable->containsKey(&key);
}

bool tIntegerHash::containsValue(const TObject *AValue) {
  return fHashTable->containsValue(AValue);
}

TObject *tIntegerHash::getValue(Integer AKey) {
  tInteger key(AKey);
  return fHashTable->getValue(&key);
}

bool tIntegerHash::setValue(Integer AKey, TObject *AValue) {
  return fHashTable->setValue(std::make_unique<tInteger>(AKey).release(), AValue);  // the table adopts the key
}

TObject *tIntegerHash::remove(Integer AKey) {
  tInteger key(AKey);
  return fHashTable->remove(&key);
}

Integer tIntegerHash::getCount() {
  return fHashTable->getCount();
}
void tIntegerHash::clear() {
  fHashTable->clear();
}
void tIntegerHash::deleteAll() {
  fHashTable->deleteAll();
}

}  // namespace kdn
