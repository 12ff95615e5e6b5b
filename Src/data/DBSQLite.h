#pragma once
// Datasets over SQLite: a connection to a database file (or an in-memory database) and a query
// whose rows the dataset reads when it opens. Declared column types give the field types; a query
// of a detail dataset takes its named parameters (":name") from the master's fields of the same
// name, and runs again whenever the master moves.
#include <map>

#include "data/DB.h"

struct sqlite3;

namespace kdn {

class TSQLiteConnection : public TComponent {
 public:
  explicit TSQLiteConnection(TComponent *AOwner);
  ~TSQLiteConnection() override;

  // A file name, or ":memory:". A database that does not exist is refused ("Cannot open database
  // "name": ..."), never made empty in its place, unless ACreate asks for a new one: a mistyped
  // name then says so instead of leaving an empty file and failing at the first query.
  void Open(const String &ADatabase, bool ACreate = false);
  void Close();
  bool Connected() const { return FDb != nullptr; }
  // Runs statements that return no rows; raises with the database's message on failure.
  void ExecSQL(const String &ASQL);
  sqlite3 *Handle() const { return FDb; }

 private:
  sqlite3 *FDb = nullptr;
};

class TSQLiteDataSet : public TDataSet {
 public:
  explicit TSQLiteDataSet(TComponent *AOwner);

  TSQLiteConnection *Connection() const { return FConnection; }
  void SetConnection(TSQLiteConnection *AValue) { FConnection = AValue; }
  const String &SQL() const { return FSQL; }
  void SetSQL(const String &AValue) { FSQL = AValue; }
  // Values of named parameters ("name" for ":name"); a master's field of that name wins.
  std::map<String, TFieldValue> &Params() { return FParams; }
  // Makes this dataset a detail of AMaster (nullptr: none).
  void SetMasterSource(TDataSet *AMaster) { SetMaster(AMaster); }

  // The field type a declared column type gives (empty: taken from the first row's value).
  static TFieldType FieldTypeOf(const String &ADeclared, Integer &ASize);

 protected:
  void InternalOpen() override;
  bool CanModify() const override { return false; }
  void MasterChanged() override;

 private:
  void RunQuery(bool ADefineFields);

  TSQLiteConnection *FConnection = nullptr;
  String FSQL;
  std::map<String, TFieldValue> FParams;
};

}  // namespace kdn
