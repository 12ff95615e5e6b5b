/*
 * Runs SQL on a SQLite database and copies the rows of a query into the dataset's record store.
 * Opening prepares the statement, binds its named parameters, derives the fields from the declared
 * column types and converts each stored value to its field's type. When the master moves, the same
 * query runs again with new parameter values, but the fields are kept. The connection must be open
 * before a dataset runs its query. The rows are read to the end in one go, so moving the cursor
 * later needs no statement.
 */
#include "data/DBSQLite.h"

#include <sqlite3.h>

#include "rtl/DateUtils.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

[[noreturn]] void RaiseSQLite(sqlite3 *ADb, const char *AWhat) {
  std::string msg = AWhat;
  if (ADb) msg += std::string(": ") + sqlite3_errmsg(ADb);
  throw Exception(std::string_view(msg));
}

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with "T") and "HH:MM[:SS[.fff]]".
bool ParseIsoDateTime(std::string_view s, TDateTime &AValue) {
  // Reads exactly n digits at p and moves p past them; on failure p stays where it was.
  auto num = [&](size_t &p, size_t n, int &out) {
    if (p + n > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = s[p + i];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    p += n;
    return true;
  };
  size_t p = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  bool hasDate = false;
  TDateTime date = 0, time = 0;
  // The dashes at 4 and 7 tell a date from a bare time; the length test comes first so that both
  // positions exist.
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    if (!num(p, 4, y) || s[p++] != '-' || !num(p, 2, mo) || s[p++] != '-' || !num(p, 2, d)) return false;
    if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date)) return false;
    hasDate = true;
    if (p == s.size()) return AValue = date, true;
    if (s[p] != ' ' && s[p] != 'T') return false;
    ++p;
  }
  if (!num(p, 2, h) || p >= s.size() || s[p++] != ':' || !num(p, 2, mi)) return false;
  if (p < s.size() && s[p] == ':') {
    ++p;
    if (!num(p, 2, sec)) return false;
    if (p < s.size() && s[p] == '.') {
      ++p;
      size_t start = p;
      // The fraction becomes milliseconds: up to three digits are read and shorter ones are
      // padded, so ".5" gives 500 and ".25" gives 250. Further digits are skipped without
      // rounding, and a dot with no digit after it is refused.
      int digits = 0;
      while (p < s.size() && s[p] >= '0' && s[p] <= '9' && digits < 3) ms = ms * 10 + (s[p++] - '0'), ++digits;
      while (digits > 0 && digits < 3) ms *= 10, ++digits;
      while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
      if (p == start) return false;
    }
  }
  // A closing Z is accepted but shifts nothing. Any other text left over makes the whole value
  // invalid.
  if (p < s.size() && s[p] == 'Z') ++p;
  if (p != s.size()) return false;
  if (!TryEncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(sec), static_cast<Word>(ms), time))
    return false;
  AValue = hasDate ? date + time : time;
  return true;
}

String Upper(const char *AText) {
  return AText ? UpperCase(UTF8ToString(AText)) : String();
}

}  // namespace

// ---- TSQLiteConnection

TSQLiteConnection::TSQLiteConnection(TComponent *AOwner) : TComponent(AOwner) {}

TSQLiteConnection::~TSQLiteConnection() {
  Close();
}

void TSQLiteConnection::Open(const String &ADatabase, bool ACreate) {
  Close();
  std::string name = StringToUTF8(ADatabase);
  sqlite3 *db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | (ACreate ? SQLITE_OPEN_CREATE : 0), nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message is read from it
    // before it is closed, and FDb is set only on success, so a failed Open leaves the connection
    // closed.
    std::string msg =
        std::string("Cannot open database \"") + name + "\": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    throw Exception(std::string_view(msg));
  }
  FDb = db;
}

void TSQLiteConnection::Close() {
  // The v2 form lets a statement that is still alive finish first: the database is released once
  // its last statement is finalized.
  if (FDb) sqlite3_close_v2(FDb);
  FDb = nullptr;
}

void TSQLiteConnection::ExecSQL(const String &ASQL) {
  if (!FDb) throw Exception(u"Database not connected");
  std::string sql = StringToUTF8(ASQL);
  char *err = nullptr;
  if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // The text belongs to SQLite, so it is copied before being freed and the exception is raised
    // from the copy.
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    throw Exception(std::string_view(msg));
  }
}

// ---- TSQLiteDataSet

TSQLiteDataSet::TSQLiteDataSet(TComponent *AOwner) : TDataSet(AOwner) {}

// Maps a declared column type to a field type, first by exact name and then by the parts it
// contains. ASize receives the first number in parentheses: VARCHAR(40) gives ftString with 40,
// DECIMAL(10,2) gives ftBCD with 10. Without a usable length, the exactly named string types get
// 255 and the others keep 0. An empty declaration gives ftUnknown, which leaves the choice to the
// caller.
TFieldType TSQLiteDataSet::FieldTypeOf(const String &ADeclared, Integer &ASize) {
  ASize = 0;
  String t = UpperCase(Trim(ADeclared));
  if (t.empty()) return ftUnknown;
  // A length in parentheses, as in VARCHAR(40).
  size_t open = t.find(u'(');
  String base = Trim(StringView(t).substr(0, open));
  if (open != String::npos) {
    size_t close = t.find(u')', open);
    String inner = t.substr(open + 1, close == String::npos ? String::npos : close - open - 1);
    size_t comma = inner.find(u',');
    ASize = StrToIntDef(Trim(StringView(inner).substr(0, comma)), 0);
  }
  auto is = [&](std::initializer_list<const char16_t *> names) {
    for (const char16_t *n : names)
      if (base == n) return true;
    return false;
  };
  if (is({u"BOOLEAN", u"BOOL", u"BIT"})) return ftBoolean;
  if (is({u"DATE"})) return ftDate;
  if (is({u"TIME"})) return ftTime;
  if (is({u"DATETIME", u"TIMESTAMP"})) return ftDateTime;
  if (is({u"SMALLINT", u"INT2"})) return ftSmallint;
  if (is({u"TINYINT"})) return ftShortint;
  if (is({u"BIGINT", u"INT8", u"UNSIGNED BIG INT"})) return ftLargeint;
  if (is({u"CURRENCY", u"MONEY"})) return ftCurrency;
  if (is({u"DECIMAL", u"NUMERIC"})) return ftBCD;
  if (is({u"NVARCHAR", u"NCHAR", u"NATIONAL CHARACTER", u"NATIONAL VARYING CHARACTER"})) {
    if (ASize <= 0) ASize = 255;
    return ftWideString;
  }
  if (is({u"NTEXT"})) return ftWideMemo;
  if (is({u"VARCHAR", u"CHAR", u"CHARACTER", u"VARYING CHARACTER", u"STRING"})) {
    if (ASize <= 0) ASize = 255;
    return ftString;
  }
  if (is({u"GRAPHIC", u"IMAGE", u"PICTURE"})) return ftGraphic;
  // Otherwise the database's own affinity rules.
  if (t.find(u"INT") != String::npos) return ftInteger;
  // These searches look at the whole declaration and their order matters: INT has already been
  // tested, so a type containing both INT and CHAR is an integer.
  if (t.find(u"CHAR") != String::npos || t.find(u"CLOB") != String::npos || t.find(u"TEXT") != String::npos)
    return ftMemo;
  if (t.find(u"BLOB") != String::npos) return ftBlob;
  if (t.find(u"REAL") != String::npos || t.find(u"FLOA") != String::npos || t.find(u"DOUB") != String::npos)
    return ftFloat;
  return ftBCD;
}

void TSQLiteDataSet::InternalOpen() {
  RunQuery(true);
}

// Queries again instead of filtering, since the master's values are parameters of the SQL. Old
// records are cleared first because RunQuery appends. The field objects survive, so pointers to
// them held elsewhere stay valid.
void TSQLiteDataSet::MasterChanged() {
  if (!Active()) return;
  ClearRecords();
  RunQuery(false);
  Refilter();
}

void TSQLiteDataSet::RunQuery(bool ADefineFields) {
  if (!FConnection || !FConnection->Connected()) throw Exception(u"Database not connected");
  sqlite3 *db = FConnection->Handle();
  std::string sql = StringToUTF8(FSQL);
  sqlite3_stmt *raw = nullptr;
  // No tail pointer is passed, so when the text holds several statements the first one runs and
  // the rest is ignored.
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
    RaiseSQLite(db, "Invalid query");
  // Text without a statement (empty, blanks, a comment) compiles to nothing; stepping nothing
  // would fail with the database's "not an error".
  if (!raw) throw Exception(u"Query failed: the query is empty");
  // Finalizes the statement on every way out, including the exceptions raised below.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, sqlite3_finalize);

  // Parameters: the master's current fields first, then the values given.
  TDataSet *master = MasterDataSet();
  for (int i = 1; i <= sqlite3_bind_parameter_count(raw); ++i) {
    const char *pname = sqlite3_bind_parameter_name(raw, i);
    // A plain "?" has no name and stays unbound, which SQLite treats as null.
    if (!pname || !*pname) continue;
    // The name comes with its prefix character, so ":ID" is looked up as "ID".
    String name = UTF8ToString(pname + 1);
    TFieldValue value;
    // A closed or empty master, or one without such a field, falls through to FParams; a name
    // missing there too is bound as null.
    if (TField *f = master && master->Active() && !master->IsEmpty() ? master->FindField(name) : nullptr) {
      value = f->Value();
    } else {
      auto it = FParams.find(name);
      if (it != FParams.end()) value = it->second;
    }
    int rc = SQLITE_OK;
    if (auto iv = std::get_if<Int64>(&value))
      rc = sqlite3_bind_int64(raw, i, *iv);
    else if (auto d = std::get_if<double>(&value))
      rc = sqlite3_bind_double(raw, i, *d);
    else if (auto b = std::get_if<bool>(&value))
      rc = sqlite3_bind_int(raw, i, *b ? 1 : 0);
    else if (auto s = std::get_if<String>(&value)) {
      std::string u = StringToUTF8(*s);
      // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because u is gone before the
      // statement is stepped.
      rc = sqlite3_bind_text(raw, i, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    } else if (auto bytes = std::get_if<TBytes>(&value))
      rc = sqlite3_bind_blob(raw, i, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
    else
      rc = sqlite3_bind_null(raw, i);
    if (rc != SQLITE_OK) RaiseSQLite(db, "Can not bind parameter");
  }

  int columns = sqlite3_column_count(raw);
  // The first step comes before the fields are defined because a column without a declared type
  // takes its type from the first row. Its result is carried into the loop below, so that row is
  // not lost.
  int rc = sqlite3_step(raw);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) RaiseSQLite(db, "Query failed");
  if (ADefineFields) {
    FieldDefs().Clear();
    for (int c = 0; c < columns; ++c) {
      Integer size = 0;
      const char *decl = sqlite3_column_decltype(raw, c);
      TFieldType type = FieldTypeOf(decl ? UTF8ToString(decl) : String(), size);
      if (type == ftUnknown) {
        // An expression: its first value decides.
        switch (rc == SQLITE_ROW ? sqlite3_column_type(raw, c) : SQLITE_TEXT) {
          case SQLITE_INTEGER:
            type = ftLargeint;
            break;
          case SQLITE_FLOAT:
            type = ftFloat;
            break;
          case SQLITE_BLOB:
            type = ftBlob;
            break;
          default:
            type = ftString;
            size = 255;
            break;
        }
      }
      FieldDefs().Add(UTF8ToString(sqlite3_column_name(raw, c)), type, size);
    }
    CreateFields();
  }
  Integer fieldCount = FieldCount();
  for (; rc == SQLITE_ROW; rc = sqlite3_step(raw)) {
    TRecord rec(static_cast<size_t>(fieldCount));
    for (int c = 0; c < columns && c < fieldCount; ++c) {
      TFieldType type = Fields(c)->DataType();
      // The storage class is read before any value, because fetching a value as another type may
      // convert it and make a later answer meaningless.
      int storage = sqlite3_column_type(raw, c);
      TFieldValue &v = rec[static_cast<size_t>(c)];
      // The value stays in its initial state, which is null.
      if (storage == SQLITE_NULL) continue;
      if (IsBlobFieldType(type)) {
        const uint8_t *p = static_cast<const uint8_t *>(sqlite3_column_blob(raw, c));
        // The length is asked for after the blob pointer, since fetching the value may convert it
        // and change its size.
        int n = sqlite3_column_bytes(raw, c);
        v = TBytes(p, p + n);
      } else if (IsTextFieldType(type)) {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
        v = UTF8ToString(std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(raw, c))));
      } else if (type == ftBoolean) {
        if (storage == SQLITE_TEXT) {
          String t = Upper(reinterpret_cast<const char *>(sqlite3_column_text(raw, c)));
          v = t == u"TRUE" || t == u"T" || t == u"YES" || t == u"1";
        } else {
          v = sqlite3_column_int64(raw, c) != 0;
        }
      } else if (type == ftDate || type == ftTime || type == ftDateTime) {
        if (storage == SQLITE_TEXT) {
          const char *p = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
          TDateTime d = 0;
          // Text that cannot be read as a date or time leaves the field null instead of failing
          // the query.
          if (ParseIsoDateTime(p ? p : "", d)) v = d;
        } else {
          // A number is a Julian day, as the database's date functions count.
          v = sqlite3_column_double(raw, c) - 2415018.5;
        }
      } else if (IsIntegerFieldType(type)) {
        // Reading a float as an integer would cut off its fraction, 2.7 becoming 2, so it is
        // rounded first.
        if (storage == SQLITE_FLOAT)
          v = Round(sqlite3_column_double(raw, c));
        else
          v = static_cast<Int64>(sqlite3_column_int64(raw, c));
      } else if (IsFloatFieldType(type)) {
        v = sqlite3_column_double(raw, c);
      } else {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
        v = UTF8ToString(p ? p : "");
      }
    }
    AddRecord(std::move(rec));
  }
  // The loop also ends when a step fails, so anything but a regular end is raised rather than
  // passed off as a complete result.
  if (rc != SQLITE_DONE) RaiseSQLite(db, "Query failed");
}

}  // namespace kdn
