#pragma once
// A hash table keyed by strings, case-sensitive or not (load factor 0.75, keys owned by the table).
#include "foundation/hashtable.h"

namespace kdn {

class tStrHashIterator : public tHashTableIterator {
 public:
  using tHashTableIterator::tHashTableIterator;
  // The current key; raises "Wrong type. Expecting tString, got " + the key's class otherwise.
  // (getKey answers the key object.)
  String getStringKey();
};

// Makes the key objects of a string table.
class _StringObjectFactory : public TObject {
 public:
  explicit _StringObjectFactory(bool ACaseSensitive) : fCaseSensitive(ACaseSensitive) {}
  // A tString when case-sensitive, else a tStringNoCase; the caller owns it.
  tString *createObject(const String &AText) const;

 private:
  bool fCaseSensitive;
};

class tStringHash : public TObject {
 public:
  tStringHash(bool ACaseSensitive, Integer AInitialCapacity);
  tStringHash(const tStringHash &) = delete;
  tStringHash &operator=(const tStringHash &) = delete;
  ~tStringHash() override;

  virtual void fSetValue(const String &AKey, TObject *AValue) { setValue(AKey, AValue); }
  virtual std::unique_ptr<tStrHashIterator> getIterator();
  virtual bool containsKey(const String &AKey);
  virtual bool containsValue(const TObject *AValue);
  virtual TObject *getValue(const String &AKey);
  virtual bool setValue(const String &AKey, TObject *AValue);
  virtual TObject *remove(const String &AKey);
  virtual Integer getCount();
  virtual void clear();
  virtual void deleteAll();

  tHashTable &table() { return *fHashTable; }

 private:
  std::unique_ptr<tHashTable> fHashTable;
  std::unique_ptr<_StringObjectFactory> fObjectFactory;
};

}  // namespace kdn
