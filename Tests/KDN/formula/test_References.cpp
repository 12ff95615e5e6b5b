/*
 * Turns cell references into text and back, then checks two lookup tables: functions by id and
 * name, and token sizes by code. Numbers count columns and rows from 0 while the text counts rows
 * from 1, so column 1, row 6 is B7. The writers return a string; the parsers return a bool and
 * fill out parameters.
 */
#include <gtest/gtest.h>

#include "formula/KDNEvaluateFmla.h"
#include "formula/KDNFormulaTypes.h"
#include "formula/KDNTablon.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;

TEST(CellReferences, WritersGiveLettersAndNumbers) {
  // Column letters have no zero digit: one letter covers indexes 0 to 25 and two letters the next
  // 676, up to 701, so ZZ is followed by AAA at 702.
  struct Case {
    int32_t col, row;
    const char *text;
  } cases[] = {{0, 0, "A1"},    {25, 0, "Z1"},    {26, 0, "AA1"},
               {701, 0, "ZZ1"}, {702, 0, "AAA1"}, {16383, 1048575, "XFD1048576"},
               {1, 6, "B7"}};
  for (const auto &c : cases) EXPECT_EQ(StringToUTF8(ColRowToRefStr(c.col, c.row)), c.text);
  EXPECT_EQ(StringToUTF8(ColRowToRefStr(1, 6, true, false)), "$B7");
  EXPECT_EQ(StringToUTF8(ColRowToRefStr(1, 6, false, true)), "B$7");
  EXPECT_EQ(StringToUTF8(ColsToRefStr(0, 2, true)), "$A:$C");
  EXPECT_EQ(StringToUTF8(RowsToRefStr(2, 4, false)), "3:5");
  EXPECT_EQ(StringToUTF8(AreaToRefStr(0, 0, 1, 1)), "A1:B2");
  // Equal corners collapse to a single reference; a difference in the row alone is enough to give
  // the two-part form.
  EXPECT_EQ(StringToUTF8(ShortAreaToRefStr(2, 3, 2, 3)), "C4");
  EXPECT_EQ(StringToUTF8(ShortAreaToRefStr(2, 3, 2, 4)), "C4:C5");
  EXPECT_TRUE(ValidArea(0, 0, 16383, 1048575));
  EXPECT_FALSE(ValidArea(0, 0, 16384, 0));
  EXPECT_FALSE(ValidArea(-1, 0, 0, 0));
}

TEST(CellReferences, ParsersAcceptOnlyWellFormedReferences) {
  struct Case {
    const char16_t *text;
    bool ok;
    int32_t col, row;
    bool colAbs, rowAbs;
  } cases[] = {
      {u"XFD1048576", true, 16383, 1048575, false, false},
      {u"XFE1", false, 0, 0, false, false},
      {u"A0", false, 0, 0, false, false},
      {u"a1", false, 0, 0, false, false},
      {u"$A$1", true, 0, 0, true, true},
      {u"A$10", true, 0, 9, false, true},
      {u"AA10", true, 26, 9, false, false},
      {u"A1048577", false, 0, 0, false, false},
      {u"1A", false, 0, 0, false, false},
      {u"", false, 0, 0, false, false},
      {u"$", false, 0, 0, false, false},
      {u"A", false, 0, 0, false, false},
  };
  for (const auto &c : cases) {
    // The seeds differ from what the accepted rows expect, so a parser that returns true without
    // filling its outputs fails. After a refusal the outputs are not compared.
    int32_t col = -7, row = -7;
    bool ca = true, ra = true;
    bool ok = RefStrToColRow(c.text, col, row, ca, ra);
    EXPECT_EQ(ok, c.ok) << StringToUTF8(c.text);
    if (ok && c.ok) {
      EXPECT_EQ(col, c.col);
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(ca, c.colAbs);
      EXPECT_EQ(ra, c.rowAbs);
    }
  }
  int32_t c;
  EXPECT_TRUE(ColStrToCol(u"$XFD", c));
  EXPECT_EQ(c, 16383);
  EXPECT_FALSE(ColStrToCol(u"XFE", c));
  int32_t r;
  EXPECT_TRUE(RowStrToRow(u"$1048576", r));
  EXPECT_EQ(r, 1048575);
  EXPECT_FALSE(RowStrToRow(u"0", r));
  EXPECT_FALSE(RowStrToRow(u"1x", r));
}

TEST(CellReferences, Areas) {
  // Whole columns and rows are widened to the sheet limits: B:D gets rows 0 to 1048575, and 2:4
  // gets columns 0 to 16383. A sheet prefix is skipped, and reversed ends are refused, not
  // swapped.
  struct Case {
    const char16_t *text;
    bool ok;
    int32_t c1, r1, c2, r2;
  } cases[] = {
      {u"Sheet1!B2:C3", true, 1, 1, 2, 2}, {u"B:D", true, 1, 0, 3, 1048575}, {u"2:4", true, 0, 1, 16383, 3},
      {u"D:B", false, 0, 0, 0, 0},         {u"4:2", false, 0, 0, 0, 0},      {u"C5", true, 2, 4, 2, 4},
      {u"A1:x", false, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool ok = AreaStrToColRow(c.text, c1, r1, c2, r2);
    EXPECT_EQ(ok, c.ok) << StringToUTF8(c.text);
    if (ok && c.ok) {
      EXPECT_EQ(c1, c.c1);
      EXPECT_EQ(r1, c.r1);
      EXPECT_EQ(c2, c.c2);
      EXPECT_EQ(r2, c.r2);
    }
  }
  int32_t c1, r1, c2, r2;
  bool a1, b1, a2, b2;
  // The flags come back as column, row, column, row. This overload wants two corners and refuses
  // A1, while the one without flags accepts C5 as an area of one cell.
  EXPECT_TRUE(AreaStrToColRow(u"$A1:B$2", c1, r1, c2, r2, a1, b1, a2, b2));
  EXPECT_TRUE(a1);
  EXPECT_FALSE(b1);
  EXPECT_FALSE(a2);
  EXPECT_TRUE(b2);
  EXPECT_FALSE(AreaStrToColRow(u"A1", c1, r1, c2, r2, a1, b1, a2, b2));
}

TEST(FunctionTable, SizeNamesAndCounts) {
  const TPruvExcelFuncNames &names = G_PruvExcelFuncNames();
  EXPECT_EQ(names.Count(), 873);
  int rows = 0;
  // Starting below zero lets id 0 pass as the first row, and the strict comparison also catches
  // duplicate ids.
  int previous = -1;
  for (const TSpxFuncData &row : SpxFuncTable) {
    EXPECT_GT(row.Id, previous);  // ascending ids
    previous = row.Id;
    ++rows;
    EXPECT_EQ(names.FindId(Latin1ToString(row.Name)), row.Id);
  }
  EXPECT_EQ(rows, 327);
  EXPECT_EQ(names.FindId(u"sum"), 4);
  EXPECT_EQ(names.FindId(u"XNPV"), 872);
  EXPECT_EQ(names.FindId(u"CHI.INV.RT"), 806);
  EXPECT_EQ(names.FindId(u"EDATE"), -1);
  // Ids run from 0 to 872 with gaps. A gap such as 53 gives an empty name, but asking for its
  // argument count throws, as does a name lookup past the end.
  EXPECT_EQ(names.FindName(53), u"");
  EXPECT_EQ(names.FindName(102), u"VLOOKUP");
  EXPECT_THROW(names.FindName(873), Exception);
  try {
    names.ArgCount(53);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Unknown function id \"53\"");
  }
  int32_t mn, mx;
  // The result is false for a function whose argument count varies, and both bounds are filled all
  // the same.
  EXPECT_FALSE(names.ArgCount(168, mn, mx));
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(mx, 254);
  EXPECT_TRUE(names.FixedArgs(19));
  EXPECT_EQ(names.GetItems(164)->Type_, xeftArray);
  EXPECT_EQ(names.GetItems(4)->Type_, xeftNormal);
}

TEST(TokenCode, SizeTable) {
  const auto &sizes = G_PruvPtgsSize();
  // One entry per possible byte lets any token code index the table. This must stop the test on
  // failure, because the loop below reads up to index 243.
  ASSERT_EQ(sizes.size(), 256u);
  const std::pair<int, int> expected[] = {{30, 3},   {36, 5},   {37, 9},   {59, 11},  {0x44, 5}, {0x65, 9},
                                          {128, 7},  {129, 3},  {130, 4},  {132, 7},  {134, 13}, {137, 5},
                                          {135, -1}, {136, -1}, {138, -1}, {242, -1}, {243, -1}, {190, 16}};
  for (auto [code, size] : expected) EXPECT_EQ(sizes[code], size) << code;
}
