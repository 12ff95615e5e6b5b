// The datasets: the in-memory dataset filled by the program and the SQLite dataset over a database
// the test makes, answering alike for the same rows; master-detail in both kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "RequireTool.h"
#include "TestSupport.h"
#include "data/DB.h"
#include "data/DBClient.h"
#include "data/DBSQLite.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ThrownMessage;

namespace {

// Checks the datasets by loading the same customers and orders into in-memory datasets and into a
// SQLite database, then comparing what fields and navigation return. ClientRows and SQLiteRows
// build the two sides, and Dump turns a dataset into text that can be compared. Changing a row or
// column in kSchema therefore means changing ClientRows too. The later tests cover master-detail
// links, editing, closed or empty datasets, failing queries and opening databases, most of them on
// fresh data of their own.
std::string U8(const String &s) {
  return StringToUTF8(s);
}

// The customers and their orders, as SQL and as rows the in-memory datasets are filled with.
const char16_t *kSchema =
    u"CREATE TABLE customer (id INTEGER, name VARCHAR(30), note TEXT, wide NVARCHAR(20), vip BOOLEAN, "
    u"born DATE, seen DATETIME, opens TIME, balance REAL, credit CURRENCY, logo BLOB);"
    u"INSERT INTO customer VALUES (1, 'Anna', 'first line', 'Ångström', 1, '1980-02-29', '2024-05-01 13:45:30', "
    u"'08:30:00', 12.5, 100.25, x'89504E47');"
    u"INSERT INTO customer VALUES (2, 'Björn', NULL, NULL, 0, NULL, NULL, NULL, -3.75, 0, NULL);"
    u"INSERT INTO customer VALUES (3, 'Chen', 'x', 'y', 'true', '2000-01-01', '2000-01-01T00:00:00', '23:59:59', 0, 1, "
    u"x'');"
    u"CREATE TABLE orders (id INTEGER, customer INTEGER, item VARCHAR(20), qty INTEGER);"
    u"INSERT INTO orders VALUES (10, 1, 'pen', 2), (11, 1, 'ink', 1), (12, 3, 'pad', 5), (13, 1, 'nib', 7);";

// Returns a path without creating the file. The process id keeps test runs side by side apart, and
// a file left under the same name is removed first, so each caller starts without a database.
std::filesystem::path TempDb(const char *name) {
  auto p = std::filesystem::temp_directory_path() / (std::string("quorvel-data-") + std::to_string(::getpid()) + name);
  std::filesystem::remove(p);
  return p;
}

struct ClientRows {
  TComponent owner{nullptr};
  TClientDataSet *customers;
  TClientDataSet *orders;

  ClientRows() {
    customers = KDNOwned<TClientDataSet>(&owner);
    customers->SetName(u"customer");
    // Names, order and types must match the customer table in kSchema, because the two datasets
    // are compared field by field by index. The definitions have to be complete before
    // CreateDataSet builds the fields from them.
    TFieldDefs &d = customers->FieldDefs();
    d.Add(u"id", ftInteger);
    d.Add(u"name", ftString, 30);
    d.Add(u"note", ftMemo);
    d.Add(u"wide", ftWideString, 20);
    d.Add(u"vip", ftBoolean);
    d.Add(u"born", ftDate);
    d.Add(u"seen", ftDateTime);
    d.Add(u"opens", ftTime);
    d.Add(u"balance", ftFloat);
    d.Add(u"credit", ftCurrency);
    d.Add(u"logo", ftBlob);
    customers->CreateDataSet();
    // Values go to fields by position, and an empty TFieldValue, written as {}, stands for null.
    auto add = [&](std::initializer_list<TFieldValue> values) {
      customers->Append();
      Integer i = 0;
      for (const TFieldValue &v : values) customers->Fields(i++)->SetValue(v);
      customers->Post();
    };
    add({Int64(1), String(u"Anna"), String(u"first line"), String(u"Ångström"), true, EncodeDate(1980, 2, 29),
         EncodeDateTime(2024, 5, 1, 13, 45, 30, 0), EncodeTime(8, 30, 0, 0), 12.5, 100.25,
         TBytes{0x89, 0x50, 0x4E, 0x47}});
    // The {} places match the NULLs of the second SQL row; vip, balance and credit do have values.
    add({Int64(2), String(u"Björn"), {}, {}, false, {}, {}, {}, -3.75, 0.0, {}});
    // The SQL row spells these differently, vip as the text 'true' and seen with a T between date
    // and time, yet both must read back like the values here.
    add({Int64(3), String(u"Chen"), String(u"x"), String(u"y"), true, EncodeDate(2000, 1, 1), EncodeDate(2000, 1, 1),
         EncodeTime(23, 59, 59, 0), 0.0, 1.0, TBytes{}});

    orders = KDNOwned<TClientDataSet>(&owner);
    orders->SetName(u"orders");
    orders->FieldDefs().Add(u"id", ftInteger);
    orders->FieldDefs().Add(u"customer", ftInteger);
    orders->FieldDefs().Add(u"item", ftString, 20);
    orders->FieldDefs().Add(u"qty", ftInteger);
    orders->CreateDataSet();
    // The same four orders as in kSchema: three for customer 1, none for 2 and one for 3.
    for (auto [id, c, item, qty] :
         {std::tuple{10, 1, u"pen", 2}, {11, 1, u"ink", 1}, {12, 3, u"pad", 5}, {13, 1, u"nib", 7}}) {
      orders->Append();
      orders->Fields(0)->SetAsInteger(id);
      orders->Fields(1)->SetAsInteger(c);
      orders->Fields(2)->SetAsString(item);
      orders->Fields(3)->SetAsInteger(qty);
      orders->Post();
    }
  }
};

struct SQLiteRows {
  TComponent owner{nullptr};
  TSQLiteConnection *db;
  TSQLiteDataSet *customers;
  TSQLiteDataSet *orders;
  std::filesystem::path file;

  SQLiteRows() : file(TempDb("customers.db")) {
    db = KDNOwned<TSQLiteConnection>(&owner);
    // The second argument allows the file to be created, since TempDb returns a path where nothing
    // exists.
    db->Open(UTF8ToString(file.string()), true);
    db->ExecSQL(kSchema);
    customers = KDNOwned<TSQLiteDataSet>(&owner);
    customers->SetName(u"customer");
    customers->SetConnection(db);
    customers->SetSQL(u"SELECT * FROM customer ORDER BY id");
    orders = KDNOwned<TSQLiteDataSet>(&owner);
    orders->SetName(u"orders");
    orders->SetConnection(db);
    // :id takes its value from the master's current record once SetMasterSource is called. That is
    // why orders stays closed here, and a test opens it after linking.
    orders->SetSQL(u"SELECT * FROM orders WHERE customer = :id ORDER BY id");
    customers->Open();
  }
  ~SQLiteRows() {
    // The destructor body runs before owner is destroyed, so db still exists and can let go of the
    // file before it is removed.
    db->Close();
    std::filesystem::remove(file);
  }
};

// Every field of every record as text, with its type and null flag.
std::vector<std::string> Dump(TDataSet *ds) {
  std::vector<std::string> r;
  // Walks the dataset with its own cursor, so afterwards the dataset stands at its end and a
  // caller must call First before reading a record.
  for (ds->First(); !ds->Eof(); ds->Next())
    for (Integer i = 0; i < ds->FieldCount(); ++i) {
      TField *f = ds->Fields(i);
      // AsString gives empty text for a null, so nulls are marked to keep them apart from empty
      // strings.
      r.push_back(U8(f->FieldName() + u"=" + (f->IsNull() ? String(u"<null>") : f->AsString())));
    }
  return r;
}

}  // namespace

TEST(DataSetTypes, SQLiteColumnTypesGiveFieldTypes) {
  // Declared types match in any case ("int"), and a number in parentheses becomes the size:
  // VARCHAR(30) gives 30, DECIMAL(10,2) the 10 before the comma. CHAR without a length gets 255,
  // and a column with no declared type is ftUnknown.
  struct Case {
    const char16_t *declared;
    TFieldType type;
    Integer size;
  } cases[] = {{u"INTEGER", ftInteger, 0},
               {u"int", ftInteger, 0},
               {u"BIGINT", ftLargeint, 0},
               {u"SMALLINT", ftSmallint, 0},
               {u"VARCHAR(30)", ftString, 30},
               {u"CHAR", ftString, 255},
               {u"NVARCHAR(20)", ftWideString, 20},
               {u"TEXT", ftMemo, 0},
               {u"CLOB", ftMemo, 0},
               {u"BLOB", ftBlob, 0},
               {u"REAL", ftFloat, 0},
               {u"DOUBLE PRECISION", ftFloat, 0},
               {u"BOOLEAN", ftBoolean, 0},
               {u"DATE", ftDate, 0},
               {u"DATETIME", ftDateTime, 0},
               {u"TIME", ftTime, 0},
               {u"DECIMAL(10,2)", ftBCD, 10},
               {u"CURRENCY", ftCurrency, 0},
               {u"", ftUnknown, 0}};
  for (const Case &c : cases) {
    // Starting at -1 shows that FieldTypeOf sets the size itself, also when the answer is 0.
    Integer size = -1;
    EXPECT_EQ(TSQLiteDataSet::FieldTypeOf(c.declared, size), c.type) << U8(c.declared);
    EXPECT_EQ(size, c.size) << U8(c.declared);
  }
}

TEST(DataSetTypes, SQLiteAndInMemoryAnswerAlike) {
  ClientRows mem;
  SQLiteRows sql;
  // Stops the test on a mismatch, since the loop below uses one index for both datasets.
  ASSERT_EQ(sql.customers->FieldCount(), mem.customers->FieldCount());
  for (Integer i = 0; i < mem.customers->FieldCount(); ++i) {
    EXPECT_EQ(sql.customers->Fields(i)->DataType(), mem.customers->Fields(i)->DataType())
        << U8(mem.customers->Fields(i)->FieldName());
  }
  EXPECT_EQ(sql.customers->RecordCount(), 3);
  // Compares 33 strings, 3 records of 11 fields, in the same order.
  EXPECT_EQ(Dump(sql.customers), Dump(mem.customers));
}

TEST(DataSetTypes, ValuesByKind) {
  SQLiteRows sql;
  TDataSet *c = sql.customers;
  c->First();
  // Field names are found regardless of case: the column is called id.
  EXPECT_EQ(c->FieldByName(u"ID")->AsInteger(), 1);
  EXPECT_EQ(c->FindField(u"Name")->AsString(), u"Anna");
  EXPECT_EQ(c->FindField(u"wide")->AsString(), u"Ångström");
  EXPECT_TRUE(c->FindField(u"vip")->AsBoolean());
  EXPECT_EQ(c->FindField(u"born")->AsDateTime(), EncodeDate(1980, 2, 29));
  // Times are fractions of a day, so they are compared with a small tolerance; the pure date above
  // is a whole number and must match exactly.
  EXPECT_DOUBLE_EQ(c->FindField(u"seen")->AsDateTime(), EncodeDateTime(2024, 5, 1, 13, 45, 30, 0));
  EXPECT_DOUBLE_EQ(c->FindField(u"opens")->AsDateTime(), EncodeTime(8, 30, 0, 0));
  EXPECT_DOUBLE_EQ(c->FindField(u"balance")->AsFloat(), 12.5);
  EXPECT_EQ(c->FindField(u"balance")->AsInteger(), 12);  // halves to even
  // FindField reports an unknown name with null, FieldByName with an exception.
  EXPECT_EQ(c->FindField(u"nothing"), nullptr);
  EXPECT_EQ(ThrownMessage([&] { c->FieldByName(u"nothing"); }), "Field 'nothing' not found");

  TMemoryStream blob;
  c->FindField(u"logo")->SaveToStream(&blob);
  ASSERT_EQ(blob.Size(), 4);
  // Second byte of the stored 89 50 4E 47.
  EXPECT_EQ(blob.Memory()[1], 0x50);
  EXPECT_TRUE(c->FindField(u"logo")->IsBlob());

  c->Next();
  // A null field reads as empty text, and below as 0 or false, without throwing.
  for (const char16_t *name : {u"note", u"wide", u"born", u"seen", u"opens", u"logo"}) {
    EXPECT_TRUE(c->FindField(name)->IsNull()) << U8(name);
    EXPECT_EQ(c->FindField(name)->AsString(), u"");
  }
  EXPECT_EQ(c->FindField(u"note")->AsInteger(), 0);
  EXPECT_FALSE(c->FindField(u"vip")->AsBoolean());
  c->Next();
  EXPECT_TRUE(c->FindField(u"vip")->AsBoolean()) << "a boolean column written as the text true";
  c->Next();
  // Stepping past the last record sets Eof but leaves the record number at 3.
  EXPECT_TRUE(c->Eof());
  EXPECT_EQ(c->RecNo(), 3);
}

TEST(DataSetMasterDetail, DetailsFollowTheMasterInBothKinds) {
  ClientRows mem;
  // The in-memory detail is filtered by field names: the master's id against the detail's
  // customer.
  mem.orders->SetMasterLink(mem.customers, u"id", u"customer");
  SQLiteRows sql;
  // The SQLite detail is linked through its :id parameter, so the source is set before Open runs
  // the query.
  sql.orders->SetMasterSource(sql.customers);
  sql.orders->Open();
  for (TDataSet *master : {static_cast<TDataSet *>(mem.customers), static_cast<TDataSet *>(sql.customers)}) {
    // Linking registers the detail with its master in both kinds, so from here one loop serves
    // both.
    ASSERT_EQ(master->DetailDataSets().size(), 1u);
    TDataSet *detail = master->DetailDataSets()[0];
    EXPECT_EQ(detail->Name(), u"orders");
    std::vector<std::string> seen;
    for (master->First(); !master->Eof(); master->Next()) {
      std::string items;
      // The detail is not reopened here: moving the master is enough to change its rows and its
      // RecordCount.
      for (detail->First(); !detail->Eof(); detail->Next()) items += U8(detail->FindField(u"item")->AsString()) + ",";
      seen.push_back(U8(master->FindField(u"name")->AsString()) + ":" + items + std::to_string(detail->RecordCount()));
    }
    // Anna has orders 10, 11 and 13, Björn none, so his list is empty with a count of 0, and Chen
    // has order 12.
    EXPECT_EQ(seen, (std::vector<std::string>{"Anna:pen,ink,nib,3", "Björn:0", "Chen:pad,1"}));
  }
}

TEST(DataSetEditing, AppendEditPostAndCancel) {
  ClientRows mem;
  TDataSet *c = mem.customers;
  // Setting a value needs Edit or Append first.
  EXPECT_EQ(ThrownMessage([&] { c->Fields(0)->SetAsInteger(5); }), "Dataset not in edit or insert mode");
  c->First();
  c->Edit();
  c->FindField(u"name")->SetAsString(u"Anne");
  EXPECT_EQ(c->FindField(u"name")->AsString(), u"Anne");
  // Until Post, a new value is visible through the field but can still be undone; Cancel brings
  // back "Anna".
  c->Cancel();
  EXPECT_EQ(c->FindField(u"name")->AsString(), u"Anna");
  c->Edit();
  // Text is converted to the field's own type, giving the number 7.25 and, below, the integer 41.
  c->FindField(u"balance")->SetAsString(u"7.25");
  c->FindField(u"id")->SetAsString(u"41");
  c->Post();
  EXPECT_DOUBLE_EQ(c->FindField(u"balance")->AsFloat(), 7.25);
  EXPECT_EQ(c->FindField(u"id")->AsInteger(), 41);
  EXPECT_FALSE(ThrownMessage([&] {
                 c->Edit();
                 // "many" is not an integer, so the assignment throws. Edit has already begun by
                 // then, and the Cancel that follows ends it.
                 c->FindField(u"id")->SetAsString(u"many");
               }).empty());
  c->Cancel();
  c->Append();
  c->FindField(u"id")->SetAsInteger(4);
  c->Post();
  EXPECT_EQ(c->RecordCount(), 4);
  // The appended record is current after Post, so Delete removes exactly that one and the count
  // returns to 3.
  EXPECT_EQ(c->RecNo(), 4);
  c->Delete();
  EXPECT_EQ(c->RecordCount(), 3);

  SQLiteRows sql;
  EXPECT_EQ(ThrownMessage([&] { sql.customers->Edit(); }), "Cannot modify a read-only dataset");
}

TEST(DataSetEditing, ClosedAndEmptyDataSets) {
  TComponent owner(nullptr);
  auto *ds = KDNOwned<TClientDataSet>(&owner);
  // Without field definitions or data there is nothing to open.
  EXPECT_EQ(ThrownMessage([&] { ds->Open(); }), "Missing data provider or data packet");
  ds->FieldDefs().Add(u"a", ftString, 5);
  ds->CreateDataSet();
  ds->First();
  // An empty dataset is at its beginning and its end at once, has record number 0, and its fields
  // read as null.
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecNo(), 0);
  EXPECT_TRUE(ds->Fields(0)->IsNull());
  ds->Edit();  // an empty dataset edits a new record
  ds->Fields(0)->SetAsString(u"x");
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->Close();
  EXPECT_EQ(ThrownMessage([&] { ds->First(); }), "Cannot perform this operation on a closed dataset");
}

TEST(DataSetSQLite, BadQueriesAndParameters) {
  SQLiteRows sql;
  auto *q = KDNOwned<TSQLiteDataSet>(&sql.owner);
  q->SetConnection(sql.db);
  q->SetSQL(u"SELECT nothing FROM nowhere");
  EXPECT_NE(ThrownMessage([&] { q->Open(); }).find("Invalid query"), std::string::npos);
  // A failed Open must leave the dataset inactive, so that it can be given new SQL and opened
  // again, as happens next.
  EXPECT_FALSE(q->Active());
  q->SetSQL(u"SELECT count(*) AS n, sum(qty) AS total, max(item) AS last FROM orders WHERE qty > :least");
  // The parameter needs its value before Open, which runs the query.
  q->Params()[u"least"] = Int64(1);
  q->Open();
  // A computed column has no declared type, and its integer count arrives as ftLargeint.
  EXPECT_EQ(q->FindField(u"n")->DataType(), ftLargeint);
  // Quantities above 1 are 2, 5 and 7: three rows with a sum of 14, and "pen" is the last of pen,
  // pad and nib in text order.
  EXPECT_EQ(q->FindField(u"n")->AsInteger(), 3);
  EXPECT_EQ(q->FindField(u"total")->AsInteger(), 14);
  EXPECT_EQ(q->FindField(u"last")->AsString(), u"pen");
  auto *none = KDNOwned<TSQLiteDataSet>(&sql.owner);
  none->SetSQL(u"SELECT 1");
  EXPECT_EQ(ThrownMessage([&] { none->Open(); }), "Database not connected");
}

TEST(DataSetSQLite, InMemoryDatabase) {
  TComponent owner(nullptr);
  auto *db = KDNOwned<TSQLiteConnection>(&owner);
  // An in-memory database opens without the create flag, as no file is involved.
  db->Open(u":memory:");
  db->ExecSQL(u"CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2);");
  auto *q = KDNOwned<TSQLiteDataSet>(&owner);
  q->SetConnection(db);
  q->SetSQL(u"SELECT a FROM t ORDER BY a DESC");
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->Fields(0)->AsInteger(), 2);
}

// A database written by the database's own command-line program reads the same.
TEST(DataSetSQLite, DatabaseMadeByTheCommandLineProgram) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("sqlite3"), "sqlite3");
  auto file = TempDb("cli.db");
  // The SQL goes to the shell in double quotes because kSchema contains single quotes, so a double
  // quote, dollar sign or backtick must not be added to kSchema.
  std::string cmd = "sqlite3 '" + file.string() + "' \"" + U8(kSchema) + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ClientRows mem;
  TComponent owner(nullptr);
  auto *db = KDNOwned<TSQLiteConnection>(&owner);
  // Opened without the create flag, so this succeeds only if the command-line program has really
  // made the file.
  db->Open(UTF8ToString(file.string()));
  auto *q = KDNOwned<TSQLiteDataSet>(&owner);
  q->SetConnection(db);
  q->SetSQL(u"SELECT * FROM customer ORDER BY id");
  q->Open();
  EXPECT_EQ(Dump(q), Dump(mem.customers));
  // Closed by hand because owner, which would otherwise end the connection, lives until after the
  // file is removed.
  db->Close();
  std::filesystem::remove(file);
}

// A database opened for reading is never made (before: a mistyped name left an empty database
// file behind, and the first query said "no such table", naming no file); one asked for is.
TEST(DataSetSQLite, OpeningNeverMakesADatabaseUnlessAsked) {
  const auto missing = TempDb("nonexist.db");
  const auto made = TempDb("made.db");
  // The folder itself does not exist, so opening fails even when creation is allowed.
  const auto noFolder = TempDb("no-folder") / "x.db";
  // The order matters: the last case opens, without the create flag, the file the case before it
  // made.
  const struct {
    std::filesystem::path File;
    bool Create;
    const char *Says;  // nullptr: opens
  } cases[] = {
      {missing, false, "unable to open database file"},
      {noFolder, true, "unable to open database file"},
      {made, true, nullptr},
      {made, false, nullptr},  // what the case before made
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File.string() + (c.Create ? " (create)" : ""));
    // A new owner and connection for each case, so the last one reads its row from the file and
    // not from a connection still open.
    TComponent owner(nullptr);
    auto *db = KDNOwned<TSQLiteConnection>(&owner);
    if (c.Says) {
      EXPECT_EQ(ThrownMessage([&] { db->Open(UTF8ToString(c.File.string()), c.Create); }),
                "Cannot open database \"" + c.File.string() + "\": " + c.Says);
      EXPECT_FALSE(db->Connected());
      // A refused open must not leave a file behind either.
      EXPECT_FALSE(std::filesystem::exists(c.File));
      continue;
    }
    db->Open(UTF8ToString(c.File.string()), c.Create);
    // Only the creating case writes the 7; the case after it has to find the same row already
    // there.
    if (c.Create) db->ExecSQL(u"CREATE TABLE customers (id INTEGER); INSERT INTO customers VALUES (7);");
    auto *q = KDNOwned<TSQLiteDataSet>(&owner);
    q->SetConnection(db);
    q->SetSQL(u"SELECT id FROM customers");
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 7);
  }
  // Removed only after the loop, since two cases share this file.
  std::filesystem::remove(made);
}
