#pragma once
// A hash table keyed by integers (load factor 0.75, keys owned by the table).
#include "foundation/hashtable.h"

namespace kdn {

class tIntHashIterator : public tHashTableIterator {
 public:
  using tHashTableIterator::tHashTableIterator;
  // The current key; raises "Wrong type. Expecting tInteger, got " + the key's class otherwise.
  // (getKey answers the key object.)
  Integer getIntKey();
};

class tIntegerHash : public TObject {
 public:
  explicit tIntegerHash(Integer AInitialCapacity);
  tIntegerHash(const tIntegerHash &) = delete;
  tIntegerHash &operator=(const tIntegerHash &) = delete;
  ~tIntegerHash() override;

  virtual void fSetValue(Integer AKey, TObject *AValue) { setValue(AKey, AValue); }
  virtual std::unique_ptr<tIntHashIterator> getIterator();
  virtual bool containsKey(Integer AKey);
  virtual bool containsValue(const TObject *AValue);
  virtual TObject *getValue(Integer AKey);
  virtual bool setValue(Integer AKey, TObject *AValue);
  virtual TObject *remove(Integer AKey);
  virtual Integer getCount();
  virtual void clear();
  virtual void deleteAll();

  tHashTable &table() { return *fHashTable; }

 private:
  std::unique_ptr<tHashTable> fHashTable;
};

}  // namespace kdn
