// A table row's own tracked change in the model: a copy of the row keeps it, a new row made from
// it does not; and a row that goes hands its vertical merges to the rows around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/KDNDocProps.h"
#include "test_KDNLogTableDoc.h"

namespace {

std::unique_ptr<TKDNRevisionData> TrackedRowChange(TKDNRevisionType AKind, const String &AAuthor) {
  auto rev = std::make_unique<TKDNRevisionData>();
  rev->FRevType = AKind;
  rev->FAuthor = AAuthor;
  rev->FId = 7;
  return rev;
}

// The merge state of each row's first cell: "R" starts a merge, "M" continues it, "ML" continues
// and ends it, "-" is a plain cell.
std::vector<std::string> FirstCellMerges(TKDNTable *ATable) {
  std::vector<std::string> out;
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableCell *c = ATable->GetRows(r)->GetCells(0);
    std::string s = c->MergedRoot() ? "R" : "";
    if (c->Merged()) s += "M";
    if (c->MergedLast()) s += "L";
    out.push_back(s.empty() ? "-" : s);
  }
  return out;
}

}  // namespace

TEST(TrackedRows, ACopyKeepsTheRowsChangeANewRowDoesNot) {
  TableDoc d;
  TKDNTable *table = AddTextTable(d.Body, {{u"a"}, {u"b"}});
  table->GetRows(1)->SetRevision(TrackedRowChange(artDelete, u"Ann"));
  TKDNTable *copy = d.Body.AddTable();
  copy->Assign(table, true);
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->GetRows(0)->Revision(), nullptr);
  ASSERT_NE(copy->GetRows(1)->Revision(), nullptr);
  EXPECT_NE(copy->GetRows(1)->Revision(), table->GetRows(1)->Revision());
  EXPECT_EQ(copy->GetRows(1)->Revision()->FRevType, artDelete);
  EXPECT_EQ(copy->GetRows(1)->Revision()->FAuthor, u"Ann");
  // A row the editor adds beside the deleted one, or after it at the end, is nobody's deletion.
  TKDNTableRow *below = table->InsertRow(table->GetRows(1)->GetCells(0), false);
  EXPECT_EQ(below->Revision(), nullptr);
  EXPECT_EQ(table->Append()->Revision(), nullptr);
  EXPECT_NE(table->GetRows(1)->Revision(), nullptr);
}

TEST(TrackedRows, ARowThatGoesHandsItsMergesOn) {
  struct TCase {
    const char *Name;
    std::vector<std::string> Before;
    int Row;
    std::vector<std::string> After;
  } cases[] = {
      {"start of a merge of three", {"R", "M", "ML", "-"}, 0, {"R", "ML", "-"}},
      {"start of a merge of two", {"-", "R", "ML", "-"}, 1, {"-", "-", "-"}},
      {"end of a merge of three", {"R", "M", "ML", "-"}, 2, {"R", "ML", "-"}},
      {"end of a merge of two", {"R", "ML", "-"}, 1, {"-", "-"}},
      {"inside a merge", {"R", "M", "M", "ML"}, 1, {"R", "M", "ML"}},
      {"outside any merge", {"-", "R", "ML"}, 0, {"R", "ML"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TableDoc d;
    TKDNTable *table = d.Body.AddTable();
    for (const std::string &flags : c.Before) {
      TKDNTableCell *cell = table->Add()->Add();
      cell->Paras()->AppendPara(u"x");
      cell->SetMergedRoot(flags.find('R') != std::string::npos);
      cell->SetMerged(flags.find('M') != std::string::npos);
      cell->SetMergedLast(flags.find('L') != std::string::npos);
    }
    ASSERT_EQ(FirstCellMerges(table), c.Before);
    // The editor's deletion of a row, which resolving a tracked row uses too.
    table->DeleteRow(c.Row);
    EXPECT_EQ(FirstCellMerges(table), c.After);
  }
}
