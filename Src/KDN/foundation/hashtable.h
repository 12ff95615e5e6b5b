#pragma once
// A chained hash table from comparable keys to objects, with fail-fast iterators.
//
// Ownership: the table owns its entries; with AOwnKeys it also owns the key objects handed to
// setValue (a key for an existing entry is freed at once). remove never takes the key it is given.
// Values are the caller's, except that deleteAll frees them.
#include <memory>
#include <vector>

#include "foundation/comparable.h"

namespace kdn {

class tHashEntry : public tComparable {
 public:
  tHashEntry(tComparable *AKey, TObject *AValue) : fkey(AKey), fvalue(AValue) {}
  // Compares the keys; the other must be an entry too.
  Integer compareObjects(const tComparable *AOther) const override;
  // The key's hash code (0 for a nil key).
  Integer hashCode() const override;
  String ClassName() const override { return u"tHashEntry"; }

  tComparable *fkey;
  TObject *fvalue;
  tHashEntry *next = nullptr;
};

// Makes the entries of a table; subclasses make subclasses of tHashEntry.
class tHashEntryFactory : public TObject {
 public:
  // raw new: the table adopts the entry it asks for
  virtual tHashEntry *getEntry(tComparable *AKey, TObject *AValue) { return new tHashEntry(AKey, AValue); }
};

class tMapIterator : public TObject {
 public:
  virtual void next() = 0;
  virtual void remove() = 0;
  virtual bool hasNext() = 0;
  virtual tComparable *getKey() = 0;
  virtual TObject *getValue() = 0;
  virtual bool validEntry() = 0;
  virtual void setValue(TObject *AValue) = 0;
  virtual bool isValid() = 0;
};

class tHashTable;

// Walks the entries bucket by bucket. Any structural change of the table made other than through
// this iterator (a new key, a removal, growth, clearing) makes every operation but isValid raise
// "Iterator no longer valid"; replacing the value of an existing key does not.
class tHashTableIterator : public tMapIterator {
 public:
  explicit tHashTableIterator(tHashTable *ATable);
  // Moves to the next entry; after a remove it only clears the removal mark.
  void next() override;
  // Removes the current entry and moves on to the following one; the iterator stays valid.
  void remove() override;
  bool hasNext() override;
  // nil after a removal or past the end.
  tComparable *getKey() override;
  TObject *getValue() override;
  bool validEntry() override;
  // Raises "The entry is not valid" without a valid current entry.
  void setValue(TObject *AValue) override;
  bool isValid() override;

 protected:
  void CheckValid();
  // The entry after fEntry (or nil), updating fIndex.
  tHashEntry *Following();

  int fIndex = 0;
  tHashEntry *fEntry = nullptr;
  Integer fModCount = 0;
  bool fIsRemoved = false;
  Integer fCurrent = 0;
  tHashTable *fHashTable;
};

class tHashTable : public TObject {
 public:
  // AInitialCapacity buckets (at least 1); AFactory is taken over (nil: entries of tHashEntry).
  tHashTable(Integer AInitialCapacity, double ALoadFactor, tHashEntryFactory *AFactory, bool AOwnKeys);
  tHashTable(const tHashTable &) = delete;
  tHashTable &operator=(const tHashTable &) = delete;
  ~tHashTable() override;

  // Grows to 2 x capacity + 1 buckets.
  virtual void rehash();
  virtual void fSetValue(tComparable *AKey, TObject *AValue) { setValue(AKey, AValue); }
  virtual std::unique_ptr<tMapIterator> getIterator();
  virtual bool containsKey(const tComparable *AKey);
  // An identical object, or an equal comparable value, or nil for nil.
  virtual bool containsValue(const TObject *AValue);
  // nil when the key is not there.
  virtual TObject *getValue(const tComparable *AKey);
  // True for a new key; false when an existing key's value was replaced.
  virtual bool setValue(tComparable *AKey, TObject *AValue);
  // Answers the value of the removed entry, nil when the key is not there.
  virtual TObject *remove(const tComparable *AKey);
  virtual Integer getCount() { return fCount; }
  // Frees the entries (and owned keys), not the values.
  virtual void clear();
  // As clear, and frees every value (once, also when several keys share it).
  virtual void deleteAll();

  Integer capacity() const { return fCapacity; }
  Integer threshold() const { return fThreshHold; }

 protected:
  friend class tHashTableIterator;
  int BucketOf(const tComparable *AKey) const;
  tHashEntry *Find(const tComparable *AKey) const;
  void FreeEntries(bool AValues);

  std::vector<tHashEntry *> fTable;
  std::unique_ptr<tHashEntryFactory> fEntryFactory;
  Integer fModCount = 0;
  Integer fCapacity;
  Integer fThreshHold;
  double fLoadFactor;
  Integer fCount = 0;
  bool fOwnKeys;
};

}  // namespace kdn
