// Layout rows over real run lists: spans, positions, justification extra and the hit tests of a
// paragraph's rows and of a page's rows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ModelTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNPhyRow.h"

namespace kdn {
namespace {

using test::MakeRuns;
using test::ModelTestDoc;

TEST(KDNPhyRow, CreateAndDerivedGeometry) {
  TKDNPhyRow row;
  EXPECT_EQ(row.Col(), -1);
  EXPECT_TRUE(row.Flags() == TKDNPhyRowFlags{aprfDirty});
  EXPECT_TRUE(row.Empty());
  EXPECT_EQ(row.Len(), 0);
  EXPECT_EQ(row.LastPos(), 0);
  EXPECT_EQ(row.PlainText(), u"");
  row.SetY(100);
  row.SetAscent(12);
  row.SetDescent(4);
  row.SetColX(30);
  row.SetXOffset(5);
  EXPECT_FLOAT_EQ(row.Y1(), 88);
  EXPECT_FLOAT_EQ(row.Y2(), 105);
  EXPECT_FLOAT_EQ(row.Height(), 16);
  EXPECT_FLOAT_EQ(row.X(), 35);
  EXPECT_FALSE(row.IsPageBreak());
  row.SetIsPageBreak(true);
  EXPECT_TRUE(row.IsPageBreak());
  EXPECT_TRUE(row.Flags().Contains(aprfDirty));
  row.SetIsPageBreak(false);
  EXPECT_FALSE(row.IsPageBreak());
}

TEST(KDNPhyRow, AssignCopiesContentButNotThePlaceOnThePage) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"abc", u"def"});
  TKDNPhyRow src;
  src.FWidth = 1, src.FPagWidth = 2, src.FXOffset = 3, src.FCol = 4, src.FColX = 5, src.FY = 6;
  src.FAscent = 7, src.FDescent = 8, src.FLineHeight = 9, src.FCR1 = runs->Items(0), src.FCR2 = runs->Items(1);
  src.FCRPos1 = 2, src.FCRPos2 = 3, src.FLogPos1 = 2, src.FFlags = {aprfFirst, aprfHasFootnote};
  src.FBreakCharExtra = 10, src.FPara = runs.get();
  TKDNPhyRow dst;
  dst.Assign(&src);
  EXPECT_EQ(dst.FWidth, 1);
  EXPECT_EQ(dst.FAscent, 7);
  EXPECT_EQ(dst.FDescent, 8);
  EXPECT_EQ(dst.FLineHeight, 9);
  EXPECT_EQ(dst.FCR1, src.FCR1);
  EXPECT_EQ(dst.FCR2, src.FCR2);
  EXPECT_EQ(dst.FCRPos1, 2);
  EXPECT_EQ(dst.FCRPos2, 3);
  EXPECT_EQ(dst.FLogPos1, 2);
  EXPECT_TRUE(dst.FFlags == src.FFlags);
  // Untouched: where the row stands and how it is justified.
  EXPECT_EQ(dst.FPagWidth, 0);
  EXPECT_EQ(dst.FXOffset, 0);
  EXPECT_EQ(dst.FCol, -1);
  EXPECT_EQ(dst.FColX, 0);
  EXPECT_EQ(dst.FY, 0);
  EXPECT_EQ(dst.FBreakCharExtra, 0);
  EXPECT_EQ(dst.FPara, nullptr);
  EXPECT_EQ(dst.PlainText(), u"bcdef");
}

struct SpanCase {
  int CR1, CRPos1, CR2, CRPos2;
  int Len, FirstPos, LastPos;
  const char16_t *Text;
};

TEST(KDNPhyRow, SpansOverRuns) {
  ModelTestDoc doc;
  // Positions: "ab" 1-2, TAB 3, bookmark marker (no width) at 4, "cde" 4-6, "fgh" 7-9.
  auto runs = MakeRuns(doc, {u"ab", u"\t", u"|", u"cde", u"fgh"});
  const SpanCase cases[] = {
      {3, 2, 3, 3, 2, 5, 7, u"de"},           // inside one run
      {0, 1, 0, 2, 2, 1, 3, u"ab"},           // one whole run
      {0, 2, 3, 1, 3, 2, 5, u"b\tc"},         // a tab and a marker between
      {0, 1, 4, 3, 9, 1, 10, u"ab\tcdefgh"},  // every run, the middle ones whole
      {1, 1, 4, 1, 5, 3, 8, u"\tcdef"},      {3, 3, 4, 1, 2, 6, 8, u"ef"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.CR1 << ":" << c.CRPos1 << " - " << c.CR2 << ":" << c.CRPos2);
    TKDNPhyRow row;
    row.SetCR1(runs->Items(c.CR1));
    row.SetCRPos1(c.CRPos1);
    row.SetCR2(runs->Items(c.CR2));
    row.SetCRPos2(c.CRPos2);
    EXPECT_EQ(row.SameCR(), c.CR1 == c.CR2);
    EXPECT_EQ(row.Len(), c.Len);
    EXPECT_EQ(row.FirstPos(), c.FirstPos);
    EXPECT_EQ(row.LastPos(), c.LastPos);
    EXPECT_EQ(row.PlainText(), c.Text);
  }
}

struct JustifyCase {
  const char16_t *Text;
  float Width, AWidth, Extra;
};

TEST(KDNPhyRow, JustificationExtraPerSpace) {
  const JustifyCase cases[] = {
      {u"a b c", 50, 55, 2.5f},     // slack 5 over two spaces
      {u"a b c", 50, 60, 5},        // however short the row: the line breaker picks the rows
      {u"a b c   ", 50, 55, 2.5f},  // trailing blanks do not count
      {u"abc   ", 50, 55, 0},       // only trailing blanks
      {u"abc", 50, 55, 0},
      {u"a\tb c", 50, 51, 1},  // a tab is not a space
      {u"a b", 85, 100, 15},
      {u"a b", 86, 100, 14},
      {u"a b", 101, 100, 0},  // wider than the width: nothing to fill
      {u"a b c", 50, 0, 0},   // nothing to fill
      {u"", 0, 10, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "/" << c.AWidth);
    ModelTestDoc doc;
    auto runs = MakeRuns(doc, {u"x", c.Text, u"y"});
    TKDNPhyRow row;
    row.FBreakCharExtra = 99;
    row.SetWidth(c.Width);
    if (*c.Text) {
      row.SetCR1(runs->Items(1));
      row.SetCR2(runs->Items(1));
      row.SetCRPos1(1);
      row.SetCRPos2(runs->Items(1)->Len());
    }
    row.CollectBreakChars(c.AWidth);
    EXPECT_FLOAT_EQ(row.BreakCharExtra(), c.Extra);
  }
}

TEST(KDNPhyRow, JustificationCountsSpacesAcrossRuns) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"one two", u"\t", u" three four "});
  TKDNPhyRow row;
  row.SetCR1(runs->Items(0));
  row.SetCRPos1(1);
  row.SetCR2(runs->Items(2));
  row.SetCRPos2(runs->Items(2)->Len());
  row.SetWidth(97);
  row.CollectBreakChars(100);
  EXPECT_FLOAT_EQ(row.BreakCharExtra(), 1.0f);  // three inner spaces share 3 pixels
}

// Rows of one paragraph, each over one run of the given lengths, starting where the run starts.
std::unique_ptr<TKDNPhyRows> RowsOverRuns(TKDNCharRuns &ARuns) {
  auto rows = std::make_unique<TKDNPhyRows>();
  for (int i = 0; i < ARuns.Count(); ++i) {
    TKDNPhyRow *row = rows->Add();
    TKDNCharRun *cr = ARuns.Items(i);
    row->SetCR1(cr);
    row->SetCR2(cr);
    row->SetCRPos1(1);
    row->SetCRPos2(cr->Len());
    row->SetLogPos1(cr->StartPos());
  }
  return rows;
}

TEST(KDNPhyRows, FindRowByParagraphPosition) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"aaaaa", u"bbbbb", u"cccc"});  // rows at 1, 6, 11; end position 15
  auto rows = RowsOverRuns(*runs);
  const int cases[][2] = {{1, 0},   {5, 0},  {6, 1},  {10, 1},
                          {11, 2},  {14, 2}, {15, 2},  // just after the last character
                          {16, -1}, {0, -1}, {-3, -1}};
  for (const auto &c : cases) EXPECT_EQ(rows->FindRow(c[0]), c[1]) << c[0];

  auto one = std::make_unique<TKDNPhyRows>();
  EXPECT_EQ(one->FindRow(1), -1);
  auto single = MakeRuns(doc, {u"xy"});
  auto oneRow = RowsOverRuns(*single);
  const int singleCases[][2] = {{1, 0}, {2, 0}, {3, 0}, {4, -1}, {0, -1}};
  for (const auto &c : singleCases) EXPECT_EQ(oneRow->FindRow(c[0]), c[1]) << c[0];
}

// Rows in one or two columns: each row 100 wide, ascent 8 and descent 2, baselines 10, 30, 50.
std::unique_ptr<TKDNPhyRows> GridRows(int AColumns, int ARowsPerColumn) {
  auto rows = std::make_unique<TKDNPhyRows>();
  for (int c = 0; c < AColumns; ++c)
    for (int r = 0; r < ARowsPerColumn; ++r) {
      TKDNPhyRow *row = rows->Add();
      row->SetColX(static_cast<float>(c * 200));
      row->SetCol(c);
      row->SetWidth(100);
      row->SetY(static_cast<float>(10 + 20 * r));
      row->SetAscent(8);
      row->SetDescent(2);
    }
  return rows;
}

struct HitCase {
  double X, Y;
  int Hit;   // the answer
  int Best;  // ABest afterwards (-7 when untouched)
};

TEST(KDNPhyRows, FindTheRowUnderAPoint) {
  auto rows = GridRows(1, 3);  // rows span y 2..13, 22..33, 42..53
  const HitCase cases[] = {
      {50, 2, 0, -7},   {50, 13, 0, -7}, {0, 22, 1, -7},
      {100, 33, 1, -7}, {50, 45, 2, -7}, {50, 17, -1, 0},  // between rows 0 and 1: the nearest probed
      {50, 60, -1, 2},                                     // below the last row
      {50, 0, -1, 0},                                      // above the first row
      {101, 25, -1, 2},                                    // right of the text: no hit
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    double bestH = 2147483647.0;
    int best = -7;
    EXPECT_EQ(rows->Find(c.X, c.Y, bestH, best), c.Hit);
    EXPECT_EQ(best, c.Best);
  }
}

TEST(KDNPhyRows, FindKeepsABetterCandidateFromEarlierCalls) {
  auto rows = GridRows(1, 3);
  double bestH = 0.5;
  int best = 42;
  EXPECT_EQ(rows->Find(50, 17, bestH, best), -1);
  EXPECT_EQ(best, 42);
  EXPECT_EQ(bestH, 0.5);
  auto empty = std::make_unique<TKDNPhyRows>();
  bestH = 2147483647.0;
  EXPECT_EQ(empty->Find(1, 1, bestH, best), -1);
  EXPECT_EQ(best, 42);
}

TEST(KDNPhyRows, FindReachesRowsInTheNextColumn) {
  auto rows = GridRows(2, 3);  // rows 3..5 at x 200..300
  const HitCase cases[] = {{250, 5, 3, -7}, {250, 25, 4, -7}, {250, 50, 5, -7}, {20, 50, 2, -7}, {20, 5, 0, -7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    double bestH = 2147483647.0;
    int best = -7;
    EXPECT_EQ(rows->Find(c.X, c.Y, bestH, best), c.Hit);
  }
}

TEST(KDNPhyRows, ClearEmptiesTheListForReuse) {
  TKDNPhyRows rows;
  TKDNParaData *data = rows.ParaData();
  ASSERT_NE(data, nullptr);
  rows.Add()->SetWidth(40);
  rows.Add()->SetWidth(70);
  rows.UpdateArea();
  rows.SetHeight(33);
  EXPECT_EQ(rows.Width(), 70);
  rows.Clear();
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_EQ(rows.Width(), 0);
  EXPECT_EQ(rows.Height(), 0);
  EXPECT_EQ(rows.GetY1(), 0);
  EXPECT_EQ(rows.ParaData(), data);
  // Broken again after the clear.
  rows.Add()->SetWidth(20);
  rows.UpdateArea();
  EXPECT_EQ(rows.Width(), 20);
  EXPECT_EQ(rows.Count(), 1);
}

TEST(KDNPhyRows, RowOperations) {
  auto rows = GridRows(1, 4);
  EXPECT_FLOAT_EQ(rows->Y1(), 2);
  rows->OffsetRows(5.5f);
  const float ys[] = {15.5f, 35.5f, 55.5f, 75.5f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rows->Items(i)->Y(), ys[i]);
  for (int i = 0; i < 4; ++i) rows->Items(i)->SetColX(7);
  rows->ClearColX(2);
  const float xs[] = {7, 7, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows->Items(i)->ColX(), xs[i]);
  rows->ClearColX(-3);
  EXPECT_EQ(rows->Items(0)->ColX(), 0);

  rows->SetFirstLast();
  const bool first[] = {true, false, false, false}, last[] = {false, false, false, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows->Items(i)->IsFirst(), first[i]) << i;
    EXPECT_EQ(rows->Items(i)->Flags().Contains(aprfLast), last[i]) << i;
  }
  rows->ClearFirstLast();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rows->Items(i)->Flags() == TKDNPhyRowFlags{aprfDirty}) << i;

  auto fresh = std::make_unique<TKDNPhyRow>();
  fresh->SetWidth(123);
  TKDNPhyRow *p = fresh.get();
  rows->Replace(1, std::move(fresh));
  EXPECT_EQ(rows->Count(), 4);
  EXPECT_EQ(rows->Items(1), p);
  EXPECT_THROW(rows->Replace(4, std::make_unique<TKDNPhyRow>()), Exception);

  TKDNPhyRows single;
  single.SetFirstLast();  // nothing to mark
  single.Add()->SetWidth(5);
  single.SetFirstLast();
  EXPECT_TRUE(single.First()->IsFirst());
  EXPECT_TRUE(single.First()->Flags().Contains(aprfLast));
}

TEST(KDNPhyRowsList, RowsOfSeveralParagraphsInOrder) {
  auto a = GridRows(1, 2), b = GridRows(1, 1);
  b->First()->SetY(70);
  TKDNPhyRowsList page;
  page.Add(a.get());
  page.Add(b.get());
  ASSERT_EQ(page.Count(), 3);
  EXPECT_EQ(page[0], a->Items(0));
  EXPECT_EQ(page[2], b->Items(0));
  EXPECT_THROW(page.Items(3), Exception);
}

TEST(KDNPhyRowsList, FindTheBandOfAPoint) {
  // Rows with tops at 2, 22, 42 and a gap 53..62 before a fourth row spanning 62..73.
  auto rows = GridRows(1, 3);
  TKDNPhyRow extra;
  extra.SetY(70);
  extra.SetAscent(8);
  extra.SetDescent(2);
  TKDNPhyRowsList page;
  page.Add(rows.get());
  page.Add(&extra);
  const std::pair<double, int> cases[] = {
      {-1, 0}, {0, 0},  {2, 0},  {21.9, 0},
      {22, 1}, {41, 1}, {42, 2}, {55, 2},  // in the band of row 2 (up to the next top)
      {62, 3}, {73, 3}, {74, 3},           // below the last row
      {1, 0},                              // above the first row's top
  };
  for (const auto &c : cases) EXPECT_EQ(page.Find(c.first), c.second) << c.first;
  TKDNPhyRowsList empty;
  EXPECT_EQ(empty.Find(5), -1);
  EXPECT_EQ(empty.Find(-5), -1);
}

TEST(KDNPhyRowsList, Height) {
  TKDNPhyRowsList page;
  EXPECT_EQ(page.Height(), 0);
  auto rows = GridRows(1, 3);
  page.Add(rows->Items(0));
  EXPECT_EQ(page.Height(), 10);
  page.Add(rows->Items(1));
  page.Add(rows->Items(2));
  EXPECT_EQ(page.Height(), 50);  // 50 - 10 + 8 + 2
}

}  // namespace
}  // namespace kdn
