/*
 * Adapts the general hash table to string keys, wrapping each String in a key object made by one
 * factory. The factory's case flag is fixed at construction, so stored and looked-up keys are of
 * the same class. Lookups and removal free their temporary key on return, while setValue gives its
 * key up to the table.
 */
#include "foundation/stringhash.h"

namespace kdn {

String tStrHashIterator::getStringKey() {
  tComparable *key = tHashTableIterator::getKey();
  // Accepts tStringNoCase as well, which derives from tString.
  auto *s = dynamic_cast<tString *>(key);
  if (!s) throw Exception(u"Wrong type. Expecting tString, got " + (key ? key->ClassName() : String(u"nil")));
  return s->value();
}

tString *_StringObjectFactory::createObject(const String &AText) const {
  // raw new: the table adopts the key object it asks for
  if (fCaseSensitive) return new tString(AText);
  return new tStringNoCase(AText);  // raw new: as above
}

tStringHash::tStringHash(bool ACaseSensitive, Integer AInitialCapacity)
    : fHashTable(std::make_unique<tHashTable>(AInitialCapacity, 0.75, nullptr, true)),
      fObjectFactory(std::make_unique<_StringObjectFactory>(ACaseSensitive)) {}

tStringHash::~tStringHash() = default;

std::unique_ptr<tStrHashIterator> tStringHash::getIterator() {
  return std::make_unique<tStrHashIterator>(fHashTable.get());
}

bool tStringHash::containsKey(const String &AKey) {
  std::unique_ptr<tString> key(fObjectFactory->createObject(AKey));
  return fHashTable->containsKey(key.get());
}

bool tStringHash::containsValue(const TObject *AValue) {
  return fHashTable->containsValue(AValue);
}

TObject *tStringHash::getValue(const String &AKey) {
  std::unique_ptr<tString> key(fObjectFactory->createObject(AKey));
  return fHashTable->getValue(key.get());
}

bool tStringHash::setValue(const String &AKey, TObject *AValue) {
  // Not held in a unique_ptr, as the table frees the key itself when an equal one is stored. The
  // first spelling therefore stays: without case sensitivity, "ABC" set after "Abc" replaces the
  // value and answers false.
  return fHashTable->setValue(fObjectFactory->createObject(AKey), AValue);
}

TObject *tStringHash::remove(const String &AKey) {
  std::unique_ptr<tString> key(fObjectFactory->createObject(AKey));
  return fHashTable->remove(key.get());
}

Integer tStringHash::getCount() {
  return fHashTable->getCount();
}
void tStringHash::clear() {
  fHashTable->clear();
}
void tStringHash::deleteAll() {
  fHashTable->deleteAll();
}

}  // namespace kdn
