/*
 * Maps keys to values through an array of buckets, each the head of a singly linked chain of
 * entries. Lookups pick the bucket from the key's hash and walk its chain with comp_equal, and the
 * table grows when its count passes a threshold. Adding or removing entries changes fModCount,
 * which iterators compare with their own copy to detect that the table moved on without them.
 * Values belong to the caller unless deleteAll is used.
 */
#include "foundation/hashtable.h"

#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace kdn {

namespace {

bool KeysEqual(const tComparable *A, const tComparable *B) {
  return comp_equal(A, B);
}

Integer Threshold(Integer ACapacity, double ALoadFactor) {
  double t = std::nearbyint(ACapacity * ALoadFactor);
  // Written as a negation so that NaN also ends here; with this threshold the table never grows.
  // Capacity 11 at load factor 0.75 gives 8.25, rounded to 8.
  if (!(t < 2147483647.0)) return 2147483647;
  return t < 0 ? 0 : static_cast<Integer>(t);
}

}  // namespace

// ---- Entries ----

Integer tHashEntry::compareObjects(const tComparable *AOther) const {
  throwComparableException<tHashEntry>(AOther, ClassName());
  return compare(fkey, static_cast<const tHashEntry *>(AOther)->fkey);
}

Integer tHashEntry::hashCode() const {
  return fkey ? fkey->hashCode() : 0;
}

// ---- Table ----

tHashTable::tHashTable(Integer AInitialCapacity, double ALoadFactor, tHashEntryFactory *AFactory, bool AOwnKeys)
    : fEntryFactory(AFactory ? std::unique_ptr<tHashEntryFactory>(AFactory) : std::make_unique<tHashEntryFactory>()),
      fCapacity(AInitialCapacity < 1 ? 1 : AInitialCapacity),
      fLoadFactor(ALoadFactor),
      fOwnKeys(AOwnKeys) {
  // The capacity is at least 1 here, which BucketOf needs for its modulo.
  fTable.assign(static_cast<size_t>(fCapacity), nullptr);
  fThreshHold = Threshold(fCapacity, fLoadFactor);
}

tHashTable::~tHashTable() {
  FreeEntries(false);
}

// The hash is widened to 64 bits before its sign is dropped, since -2147483648 has no positive
// 32-bit counterpart. A nil key goes to bucket 0.
int tHashTable::BucketOf(const tComparable *AKey) const {
  int64_t h = AKey ? AKey->hashCode() : 0;
  return static_cast<int>(std::llabs(h) % fCapacity);
}

tHashEntry *tHashTable::Find(const tComparable *AKey) const {
  for (tHashEntry *e = fTable[static_cast<size_t>(BucketOf(AKey))]; e; e = e->next)
    if (KeysEqual(e->fkey, AKey)) return e;
  return nullptr;
}

// Moves the existing entries into a larger array, 11 buckets becoming 23, without allocating new
// ones. The new capacity must be set before BucketOf is called, and each next link saved before it
// is overwritten.
void tHashTable::rehash() {
  Integer newCapacity = fCapacity * 2 + 1;
  ++fModCount;
  std::vector<tHashEntry *> old;
  old.swap(fTable);
  fCapacity = newCapacity;
  fThreshHold = Threshold(fCapacity, fLoadFactor);
  fTable.assign(static_cast<size_t>(fCapacity), nullptr);
  for (tHashEntry *e : old) {
    while (e) {
      tHashEntry *following = e->next;
      tHashEntry *&head = fTable[static_cast<size_t>(BucketOf(e->fkey))];
      e->next = head;
      head = e;
      e = following;
    }
  }
}

std::unique_ptr<tMapIterator> tHashTable::getIterator() {
  return std::make_unique<tHashTableIterator>(this);
}

bool tHashTable::containsKey(const tComparable *AKey) {
  return Find(AKey) != nullptr;
}

bool tHashTable::containsValue(const TObject *AValue) {
  auto *value = dynamic_cast<const tComparable *>(AValue);
  for (tHashEntry *bucket : fTable)
    for (tHashEntry *e = bucket; e; e = e->next) {
      // Identity is tested first, so nil and values that are not tComparable can be found too.
      if (e->fvalue == AValue) return true;
      auto *other = dynamic_cast<const tComparable *>(e->fvalue);
      if (value && other && comp_equal(other, value)) return true;
    }
  return false;
}

TObject *tHashTable::getValue(const tComparable *AKey) {
  tHashEntry *e = Find(AKey);
  return e ? e->fvalue : nullptr;
}

// Returns true for a new key. For a known key the entry keeps its own key object, the old value is
// dropped without being deleted, and iterators stay valid. With owned keys, a different AKey
// object is deleted then, so the caller must not use it after a false result.
bool tHashTable::setValue(tComparable *AKey, TObject *AValue) {
  if (tHashEntry *e = Find(AKey)) {
    e->fvalue = AValue;
    // plain delete: the table's entries are links of intrusive bucket chains, and keys are its own only with AOwnKeys
    // (the table's documented contract).
    if (fOwnKeys && AKey != e->fkey) delete AKey;
    return false;
  }
  ++fModCount;
  // Must come before the bucket is chosen, as growing changes both array and capacity. With a
  // threshold of 8, the tenth entry triggers it.
  if (fCount > fThreshHold) rehash();
  tHashEntry *entry = fEntryFactory->getEntry(AKey, AValue);
  tHashEntry *&head = fTable[static_cast<size_t>(BucketOf(AKey))];
  entry->next = head;
  head = entry;
  ++fCount;
  return true;
}

TObject *tHashTable::remove(const tComparable *AKey) {
  // Points at the pointer leading to the entry, so the head of a chain is unlinked like any other
  // entry.
  tHashEntry **link = &fTable[static_cast<size_t>(BucketOf(AKey))];
  for (; *link; link = &(*link)->next) {
    tHashEntry *e = *link;
    if (!KeysEqual(e->fkey, AKey)) continue;
    ++fModCount;
    TObject *value = e->fvalue;
    *link = e->next;
    // plain delete: chain links and, by contract, owned keys and (in deleteAll) values; see the note at setValue.
    if (fOwnKeys) delete e->fkey;
    // AKey may be the key object just deleted, as when the iterator calls, so it is not read from
    // here on.
    delete e;
    --fCount;
    return value;
  }
  return nullptr;
}

void tHashTable::FreeEntries(bool AValues) {
  // A value stored under several keys is deleted only once.
  std::unordered_set<TObject *> freed;
  for (tHashEntry *&bucket : fTable) {
    for (tHashEntry *e = bucket; e;) {
      tHashEntry *following = e->next;
      // plain delete: chain links and, by contract, owned keys and (in deleteAll) values; see the note at setValue.
      if (AValues && e->fvalue && freed.insert(e->fvalue).second) delete e->fvalue;
      if (fOwnKeys) delete e->fkey;
      delete e;
      e = following;
    }
    bucket = nullptr;
  }
  fCount = 0;
}

void tHashTable::clear() {
  FreeEntries(false);
  ++fModCount;
}

void tHashTable::deleteAll() {
  FreeEntries(true);
  ++fModCount;
}

// ---- Iterator ----

tHashTableIterator::tHashTableIterator(tHashTable *ATable) : fModCount(ATable->fModCount), fHashTable(ATable) {
  // The iterator starts on the first entry, so that one is read before next is called.
  if (ATable->fCount == 0) return;
  for (size_t i = 0; i < ATable->fTable.size(); ++i)
    if (ATable->fTable[i]) {
      fIndex = static_cast<int>(i);
      fEntry = ATable->fTable[i];
      return;
    }
}

void tHashTableIterator::CheckValid() {
  if (fModCount != fHashTable->fModCount) throw Exception(u"Iterator no longer valid");
}

// Needs a current entry. Moves fIndex along when the next entry lies in a later bucket.
tHashEntry *tHashTableIterator::Following() {
  if (fEntry->next) return fEntry->next;
  const auto &table = fHashTable->fTable;
  for (size_t i = static_cast<size_t>(fIndex) + 1; i < table.size(); ++i)
    if (table[i]) {
      fIndex = static_cast<int>(i);
      return table[i];
    }
  return nullptr;
}

void tHashTableIterator::next() {
  CheckValid();
  // After a removal fEntry already stands on the following entry, so this step only makes it
  // readable.
  if (fIsRemoved) {
    fIsRemoved = false;
    return;
  }
  if (!fEntry || fCurrent >= fHashTable->fCount) return;
  fEntry = Following();
  if (fEntry) ++fCurrent;
}

void tHashTableIterator::remove() {
  CheckValid();
  if (fIsRemoved || !fEntry) return;
  tHashEntry *gone = fEntry;
  // The successor is found while the entry still exists, because the table's remove frees it.
  fEntry = Following();
  fHashTable->remove(gone->fkey);
  fIsRemoved = true;
  // Takes over the count raised by the removal, so this iterator goes on while others on the table
  // become invalid.
  fModCount = fHashTable->fModCount;
}

bool tHashTableIterator::hasNext() {
  CheckValid();
  // With 3 entries and fCurrent 2 there is no next. After a removal the following entry has taken
  // the place at fCurrent, hence the comparison with the full count.
  return fIsRemoved ? fCurrent < fHashTable->fCount : fCurrent < fHashTable->fCount - 1;
}

tComparable *tHashTableIterator::getKey() {
  CheckValid();
  return (fIsRemoved || !fEntry) ? nullptr : fEntry->fkey;
}

TObject *tHashTableIterator::getValue() {
  CheckValid();
  return (fIsRemoved || !fEntry) ? nullptr : fEntry->fvalue;
}

bool tHashTableIterator::validEntry() {
  CheckValid();
  return fEntry && fCurrent < fHashTable->fCount && !fIsRemoved;
}

void tHashTableIterator::setValue(TObject *AValue) {
  if (!validEntry()) throw Exception(u"The entry is not valid");
  // Leaves fModCount alone and does not delete the old value.
  fEntry->fvalue = AValue;
}

bool tHashTableIterator::isValid() {
  return fModCount == fHashTable->fModCount;
}

}  // namespace kdn
