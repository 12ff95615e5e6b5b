// A query without a statement says what is wrong with it, not the database's "not an error".
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "data/DBSQLite.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ThrownMessage;

TEST(DataSetSQLite, AQueryWithoutAStatementIsSaidToBeEmpty) {
  const auto path =
      std::filesystem::temp_directory_path() / ("quorvel-empty-query-" + std::to_string(::getpid()) + ".db");
  {
    TComponent owner(nullptr);
    auto *db = KDNOwned<TSQLiteConnection>(&owner);
    db->Open(UTF8ToString(path.string()), true);
    auto *q = KDNOwned<TSQLiteDataSet>(&owner);
    q->SetConnection(db);
    for (const char16_t *sql : {u"", u"  \n ", u"-- only a comment"}) {
      q->SetSQL(sql);
      EXPECT_EQ(ThrownMessage([&] { q->Open(); }), "Query failed: the query is empty") << StringToUTF8(sql);
      EXPECT_FALSE(q->Active());
    }
  }
  std::filesystem::remove(path);
}
