// Logical positions: setting, ordering across nested tables, queries and moves.
#include <gtest/gtest.h>

#include <climits>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ModelTestDoc.h"
#include "TreeTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"

using namespace kdn;
using kdn::test::ModelTestDoc;

namespace {

// A body list with named paragraphs. Tables are built row by row, each cell filled by the caller.
struct Tree {
  kdn::test::TreeTestDoc D;
  ModelTestDoc &Doc = D.Model;
  TKDNLogParas &Body = D.Body;
  std::map<std::string, TKDNLogPara *> Named;

  TKDNLogPara *Para(TKDNLogParas *AList, const std::string &AName, const String &AText) {
    TKDNLogPara *p = AList->AppendPara(AText);
    Named[AName] = p;
    return p;
  }
  // A table of ARows x ACols cells, every cell still empty.
  static TKDNTable *Table(TKDNLogParas *AList, int ARows, int ACols) {
    TKDNTable *t = AList->AddTable();
    for (int r = 0; r < ARows; r++) {
      TKDNTableRow *row = t->Rows()->Add();
      for (int c = 0; c < ACols; c++) row->Add();
    }
    return t;
  }
  static TKDNLogParas *Cell(TKDNTable *ATable, int ARow, int ACol) { return ATable->GetCells(ACol, ARow)->Paras(); }
  TKDNLogPara *operator[](const std::string &AName) { return Named.at(AName); }

  TKDNLogPos At(const std::string &AName, Integer ACP = 1) {
    TKDNLogPos p;
    p.Assign(Named.at(AName), ACP);
    return p;
  }
  // A position past the paragraph's text (the pilcrow, or one its text shrank from under), which
  // no position given from outside is: reached by the unchecked move.
  TKDNLogPos Past(const std::string &AName, Integer ACP) {
    TKDNLogPos p;
    p.Assign(Named.at(AName));
    p.MoveRelative(ACP - 1);
    return p;
  }
  // The paragraph's name, "-" for an unassigned position.
  std::string NameOf(const TKDNLogPos &APos) const {
    if (APos.Para() == nullptr) return "-";
    for (const auto &[name, para] : Named)
      if (para == APos.Para()) return name;
    return "?";
  }
  std::string Where(const TKDNLogPos &APos) const { return NameOf(APos) + "@" + std::to_string(APos.CharPos()); }
  // A position without checks, so that a case can start outside its paragraph.
  TKDNLogPos Start(const std::string &AName, Integer APos) {
    TKDNLogPos p;
    p.Assign(Named.at(AName));
    p.MoveRelative(APos - 1);
    return p;
  }
};

// Moves as data: a start (paragraph name and a character position, which may lie outside the
// paragraph), the move, and where it ends. Moves with a result compare it too; ParaChanged is
// compared when the case gives it (0 or 1; -1 leaves it out).
using Move = void (TKDNLogPos::*)();
using Step = bool (TKDNLogPos::*)();

struct MoveCase {
  std::string From;
  Integer Pos;
  Move M;
  std::string To;
  int Changed = -1;
};

struct StepCase {
  std::string From;
  Integer Pos;
  Step S;
  bool Result;
  std::string To;
};

void CheckMoves(Tree &ATree, std::initializer_list<MoveCase> ACases) {
  int n = 0;
  for (const MoveCase &c : ACases) {
    TKDNLogPos p = ATree.Start(c.From, c.Pos);
    (p.*c.M)();
    SCOPED_TRACE("case " + std::to_string(n++) + " from " + c.From + "@" + std::to_string(c.Pos));
    EXPECT_EQ(ATree.Where(p), c.To);
    if (c.Changed >= 0) {
      EXPECT_EQ(p.ParaChanged(), c.Changed == 1);
    }
  }
}

void CheckSteps(Tree &ATree, std::initializer_list<StepCase> ACases) {
  int n = 0;
  for (const StepCase &c : ACases) {
    TKDNLogPos p = ATree.Start(c.From, c.Pos);
    const bool r = (p.*c.S)();
    SCOPED_TRACE("case " + std::to_string(n++) + " from " + c.From + "@" + std::to_string(c.Pos));
    EXPECT_EQ(r, c.Result);
    EXPECT_EQ(ATree.Where(p), c.To);
  }
}

// Three levels of tables, with two tables side by side in one cell:
//   P0
//   T1 (2x2)  (0,0): a, N1 (1x2) [ (0,0): n00, M (1x1) [m] | (0,1): n01 ], b
//             (0,1): c
//             (1,0): d
//             (1,1): e, X (1x1) [x], Y (1x1) [y]
//   P2
//   T3 (1x1)  f
//   P4
struct NestedTree : Tree {
  TKDNTable *T1, *N1, *M, *X, *Y, *T3;
  NestedTree() {
    Para(&Body, "P0", u"zero");
    T1 = Table(&Body, 2, 2);
    Para(Cell(T1, 0, 0), "a", u"aa");
    N1 = Table(Cell(T1, 0, 0), 1, 2);
    Para(Cell(N1, 0, 0), "n00", u"n0");
    M = Table(Cell(N1, 0, 0), 1, 1);
    Para(Cell(M, 0, 0), "m", u"mm");
    Para(Cell(N1, 0, 1), "n01", u"n1");
    Para(Cell(T1, 0, 0), "b", u"bb");
    Para(Cell(T1, 0, 1), "c", u"cc");
    Para(Cell(T1, 1, 0), "d", u"dd");
    Para(Cell(T1, 1, 1), "e", u"ee");
    X = Table(Cell(T1, 1, 1), 1, 1);
    Para(Cell(X, 0, 0), "x", u"xx");
    Y = Table(Cell(T1, 1, 1), 1, 1);
    Para(Cell(Y, 0, 0), "y", u"yy");
    Para(&Body, "P2", u"two");
    T3 = Table(&Body, 1, 1);
    Para(Cell(T3, 0, 0), "f", u"ff");
    Para(&Body, "P4", u"four");
  }
  // Every paragraph in reading order.
  static std::vector<std::string> Order() {
    return {"P0", "a", "n00", "m", "n01", "b", "c", "d", "e", "x", "y", "P2", "f", "P4"};
  }
};

}  // namespace

// ------------------------------------------------------------------------------------------ setting

TEST(LogPos, NewPositionIsUnassignedAtOne) {
  TKDNLogPos p;
  EXPECT_FALSE(p.Assigned());
  EXPECT_FALSE(p.Valid());
  EXPECT_EQ(p.CharPos(), 1);
  EXPECT_TRUE(p.ParaChanged());
  EXPECT_EQ(p.CHPX(), nullptr);
  EXPECT_EQ(p.PAPX(), nullptr);
  EXPECT_EQ(p.CharType(), actInvalid);
}

TEST(LogPos, SetCharPosRefusesPositionsBelowOne) {
  TKDNLogPos p;
  p.SetCharPos(7);
  EXPECT_EQ(p.CharPos(), 7);
  for (Integer bad : {0, -1, -100}) {
    EXPECT_THROW(p.SetCharPos(bad), Exception) << bad;
    EXPECT_EQ(p.CharPos(), 7) << "unchanged after " << bad;
  }
  try {
    p.SetCharPos(0);
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Invalid char pos");
  }
}

// In a paragraph a position is one of its text's (1 .. Len() + 1): past it, below 1 or at
// INT_MIN it is refused and the position stays; a query then answers for a place that is there.
TEST(LogPos, SetCharPosInAParagraphKeepsWithinItsText) {
  Tree t;
  TKDNLogPara *p = t.Para(&t.Body, "p", u"hello");
  TKDNLogPos pos;
  pos.Assign(p, 2);
  for (Integer bad : {Integer{7}, Integer{1000000000}, Integer{0}, Integer{-1}, Integer{INT_MIN}}) {
    EXPECT_THROW(pos.SetCharPos(bad), Exception) << bad;
    EXPECT_THROW(pos.Assign(p, bad), Exception) << bad;
    EXPECT_EQ(t.Where(pos), "p@2") << bad;
  }
  EXPECT_EQ(pos.GetCharAtPos(), u'e');
  pos.SetCharPos(6);
  EXPECT_EQ(pos.CharPos(), 6);
  pos.SetCharPos(KDN_PARA_APPEND_POS);
  EXPECT_EQ(pos.CharPos(), 6);
}

TEST(LogPos, CharPosDecStopsAtOne) {
  const struct { Integer Pos, Expected; } cases[] = {{5, 4}, {2, 1}, {1, 1}, {0, 0}};
  for (const auto &c : cases) {
    TKDNLogPos p;
    p.MoveRelative(c.Pos - 1);
    EXPECT_EQ(p.CharPosDec(), c.Expected) << c.Pos;
    EXPECT_EQ(p.CharPos(), c.Pos) << "the position itself is not changed";
  }
}

TEST(LogPos, AssignOverloads) {
  Tree t;
  TKDNLogPara *p = t.Para(&t.Body, "p", u"hello");
  TKDNTable *tab = Tree::Table(&t.Body, 1, 2);
  TKDNLogPara *c0 = t.Para(Tree::Cell(tab, 0, 0), "c0", u"x");
  t.Para(Tree::Cell(tab, 0, 1), "c1", u"y");

  TKDNLogPos pos;
  pos.Assign(p, 4);
  EXPECT_EQ(t.Where(pos), "p@4");
  pos.Assign(p);
  EXPECT_EQ(t.Where(pos), "p@1");
  pos.AssignEnd(p);
  EXPECT_EQ(t.Where(pos), "p@6");
  EXPECT_THROW(pos.Assign(p, 0), Exception);

  // A table stands for its first paragraph at position 1.
  pos.Assign(static_cast<TKDNLogParaItem *>(tab), 3);
  EXPECT_EQ(t.Where(pos), "c0@1");
  pos.Assign(static_cast<TKDNLogParaItem *>(p), 3);
  EXPECT_EQ(t.Where(pos), "p@3");
  pos.Assign(tab->GetCells(1, 0));
  EXPECT_EQ(t.Where(pos), "c1@1");

  TKDNLogPos copy;
  copy.Assign(&pos);
  EXPECT_EQ(t.Where(copy), "c1@1");

  // Run start and end; 1 for no run.
  TKDNCharRun *run = c0->CRFirst();
  pos.Assign(c0, run);
  EXPECT_EQ(t.Where(pos), "c0@1");
  pos.AssignEnd(c0, run);
  EXPECT_EQ(t.Where(pos), "c0@2");
  pos.Assign(c0, static_cast<TKDNCharRun *>(nullptr));
  EXPECT_EQ(pos.CharPos(), 1);
  pos.AssignEnd(c0, static_cast<TKDNCharRun *>(nullptr));
  EXPECT_EQ(pos.CharPos(), 1);

  pos.Clear();
  EXPECT_FALSE(pos.Assigned());
  EXPECT_EQ(pos.CharPos(), 1);
}

TEST(LogPos, SetWithinLimits) {
  Tree t;
  t.Para(&t.Body, "p0", u"abc");
  t.Para(&t.Body, "p1", u"de");
  TKDNTable *tab = Tree::Table(&t.Body, 1, 1);
  t.Para(Tree::Cell(tab, 0, 0), "c", u"x");

  TKDNLogPos pos;
  pos.Assign(t["p0"]);
  pos.MoveRelative(-5);
  pos.SetWithinLimits();
  EXPECT_EQ(t.Where(pos), "p0@1");
  pos = t.Past("p1", 50);
  pos.SetWithinLimits();
  EXPECT_EQ(t.Where(pos), "p1@3");
  // The container's last paragraph lies in a cell (index 0 in its own list), after p1: p1 stays.
  pos.Assign(t["p1"], 2);
  pos.SetWithinLimits();
  EXPECT_EQ(t.Where(pos), "p1@2");
  // A paragraph outside every list (index -1) gives way to the container's first paragraph.
  TKDNLogPara detached(&t.Body, &t.D.Container);
  detached.SetPlainText(u"a long detached text");
  pos.Assign(&detached, 9);
  pos.SetWithinLimits();
  EXPECT_EQ(t.Where(pos), "p0@4");
}

// ------------------------------------------------------------------------------------------ queries

TEST(LogPos, PlaceInParagraph) {
  Tree t;
  t.Para(&t.Body, "p", u"ab, d");  // end position 6
  struct {
    Integer Pos;
    bool Valid, BOP, EOP, LastChar, Pilcrow;
    TKDNCharType Type;
    Char Ch;
  } const cases[] = {
      {1, true, true, false, false, false, actAny, u'a'},
      {3, true, false, false, false, false, actPunctuation, u','},
      {4, true, false, false, false, false, actWhitespace, u' '},
      {5, true, false, false, true, false, actAny, u'd'},
      {6, true, false, true, false, false, actEndOfPara, 0},
      {7, false, false, false, false, true, actInvalid, 0},
  };
  for (const auto &c : cases) {
    TKDNLogPos p = c.Valid ? t.At("p", c.Pos) : t.Past("p", c.Pos);
    SCOPED_TRACE(c.Pos);
    EXPECT_EQ(p.Valid(), c.Valid);
    EXPECT_EQ(p.CPIsAtBOP(), c.BOP);
    EXPECT_EQ(p.CPIsAtEOP(), c.EOP);
    EXPECT_EQ(p.IsAtEndOfPara(), c.EOP);
    EXPECT_EQ(p.CPIsAtLastChar(), c.LastChar);
    EXPECT_EQ(p.CPIsAtPilcrow(), c.Pilcrow);
    EXPECT_EQ(p.CharType(), c.Type);
    EXPECT_EQ(p.GetCharAtPos(), c.Ch);
  }
}

TEST(LogPos, BeginningAndEndOfDocAndOfLists) {
  NestedTree t;
  struct {
    std::string Para;
    Integer Pos;
    bool BeginDoc, BeginParas, EndDoc, EndParas;
  } const cases[] = {
      {"P0", 1, true, true, false, false},   {"P0", 2, false, false, false, false}, {"a", 1, false, true, false, false},
      {"b", 3, false, false, false, true},   {"n01", 3, false, false, false, true}, {"P4", 5, false, false, true, true},
      {"P4", 4, false, false, false, false}, {"P2", 4, false, false, false, false},
  };
  for (const auto &c : cases) {
    TKDNLogPos p = t.At(c.Para, c.Pos);
    SCOPED_TRACE(c.Para + "@" + std::to_string(c.Pos));
    EXPECT_EQ(p.IsAtBeginningOfDoc(), c.BeginDoc);
    EXPECT_EQ(p.IsAtBeginningOfParas(), c.BeginParas);
    EXPECT_EQ(p.IsAtEndOfDoc(), c.EndDoc);
    EXPECT_EQ(p.IsAtEndOfParas(), c.EndParas);
  }
}

TEST(LogPos, SameCellAndSameTable) {
  NestedTree t;
  struct {
    std::string A, B;
    bool Cell, Table;
  } const cases[] = {
      {"a", "b", true, true},     {"a", "c", false, true},   {"a", "n00", false, false}, {"n00", "n01", false, true},
      {"P0", "P2", false, false}, {"P0", "a", false, false}, {"x", "y", false, false},   {"f", "f", true, true},
  };
  for (const auto &c : cases) {
    TKDNLogPos a = t.At(c.A), b = t.At(c.B);
    EXPECT_EQ(a.SameCell(&b), c.Cell) << c.A << " " << c.B;
    EXPECT_EQ(a.SameTable(&b), c.Table) << c.A << " " << c.B;
  }
}

// ------------------------------------------------------------------------------------------ ordering

TEST(LogPosCompare, InOneParagraphAndOneList) {
  Tree t;
  t.Para(&t.Body, "p0", u"abcdefgh");
  t.Para(&t.Body, "p1", u"x");
  t.Para(&t.Body, "p2", u"y");
  TKDNLogPos a = t.At("p0", 3), b = t.At("p0", 7), c = t.At("p2");
  TKDNPosCompareData data;
  EXPECT_EQ(a.Compare(&b, &data), 4);
  EXPECT_EQ(data.CompareRes, apcrParaInSameParas);
  EXPECT_EQ(b.Compare(&a), -4);
  EXPECT_EQ(t.At("p0").Compare(&c), 2);
  EXPECT_EQ(c.Compare(&a), -2);
  EXPECT_EQ(a.Compare(&a), 0);
}

// Every pair of paragraphs of the nested fixture orders as the reading order says, both ways.
TEST(LogPosCompare, ReadingOrderAcrossNestedTables) {
  NestedTree t;
  const std::vector<std::string> order = NestedTree::Order();
  for (size_t i = 0; i < order.size(); i++) {
    for (size_t j = 0; j < order.size(); j++) {
      TKDNLogPos a = t.At(order[i], 2), b = t.At(order[j], 1);
      const Integer r = a.Compare(&b);
      SCOPED_TRACE(order[i] + " vs " + order[j]);
      if (i < j) {
        EXPECT_GT(r, 0);
        EXPECT_TRUE(a.Less(&b));
        EXPECT_TRUE(a.LessEqual(&b));
        EXPECT_FALSE(a.Greater(&b));
      } else if (i > j) {
        EXPECT_LT(r, 0);
        EXPECT_TRUE(a.Greater(&b));
        EXPECT_TRUE(a.GreaterEqual(&b));
        EXPECT_FALSE(a.LessEqual(&b));
      } else {
        EXPECT_LT(r, 0) << "position 1 lies before position 2 of the same paragraph";
      }
      EXPECT_FALSE(a.Equal(&b));
    }
  }
}

TEST(LogPosCompare, HowPositionsWereCompared) {
  NestedTree t;
  // "this" is the first position, the argument the second.
  struct {
    std::string This, Arg;
    TKDNPosCompareResult Res;
    int Sign;
    Integer Level1, Level2;
  } const cases[] = {
      {"a", "P2", apcrTableAndRootPara, +1, 0, 1},     {"f", "P0", apcrTableAndRootPara, -1, 0, 1},
      {"P0", "m", apcrRootParasAndTable, +1, 3, 0},    {"P4", "c", apcrRootParasAndTable, -1, 1, 0},
      {"a", "m", apcrParaAndCellInSameCell, +1, 3, 1}, {"b", "n00", apcrParaAndCellInSameCell, -1, 2, 1},
      {"m", "b", apcrCellAndParaInSameCell, +1, 1, 3}, {"n01", "a", apcrCellAndParaInSameCell, -1, 1, 2},
      {"c", "d", apcrDifferentCells, +1, 1, 1},        {"d", "e", apcrDifferentCells, +1, 1, 1},
      {"e", "c", apcrDifferentCells, -1, 1, 1},        {"m", "n01", apcrDifferentCells, +1, 2, 3},
      {"m", "c", apcrDifferentCells, +1, 1, 3},        {"x", "y", apcrDifferentTables, +1, 2, 2},
      {"m", "x", apcrDifferentCells, +1, 2, 3},        {"m", "f", apcrDifferentTables, +1, 1, 3},
      {"f", "x", apcrDifferentTables, -1, 2, 1},
  };
  for (const auto &c : cases) {
    TKDNLogPos a = t.At(c.This), b = t.At(c.Arg);
    TKDNPosCompareData data;
    const Integer r = a.Compare(&b, &data);
    SCOPED_TRACE(c.This + " vs " + c.Arg);
    EXPECT_EQ(data.CompareRes, c.Res);
    EXPECT_EQ(r > 0 ? 1 : r < 0 ? -1 : 0, c.Sign);
    EXPECT_EQ(data.Level1, c.Level1);
    EXPECT_EQ(data.Level2, c.Level2);
  }
}

TEST(LogPosCompare, CellsAndItemsOfTheComparison) {
  NestedTree t;
  TKDNPosCompareData data;
  TKDNTableCell *t1c00 = t.T1->GetCells(0, 0);

  // Top-level paragraph against a position in a table: the outermost cell.
  TKDNLogPos a = t.At("m"), p2 = t.At("P2");
  EXPECT_EQ(a.Compare(&p2, &data), 2 - 1);  // P2's index minus T1's
  EXPECT_EQ(data.Cell1, t1c00);

  // A deeper argument: its enclosing cell at this level and the table passed last.
  TKDNLogPos b = t.At("b"), m = t.At("m");
  EXPECT_EQ(b.Compare(&m, &data), 1 - 2);  // N1's index minus b's
  EXPECT_EQ(data.Cell1, t1c00);
  EXPECT_EQ(data.ParaItem1, t.N1);
  EXPECT_EQ(data.ParaItem2, t["b"]);
  EXPECT_EQ(data.Cell2, t.N1->GetCells(0, 0)) << "the argument's cell one level below the common cell";

  // Different cells of one table: the cell order.
  TKDNLogPos c = t.At("c"), e = t.At("e");
  EXPECT_EQ(c.Compare(&e, &data), 1);  // row difference
  EXPECT_EQ(data.Cell1, t.T1->GetCells(1, 1));
  EXPECT_EQ(data.Cell2, t.T1->GetCells(1, 0));

  // Two tables side by side in one cell, and two top-level tables.
  TKDNLogPos x = t.At("x"), y = t.At("y"), f = t.At("f");
  EXPECT_EQ(x.Compare(&y, &data), 1);
  EXPECT_EQ(data.ParaItem1, t.Y);
  EXPECT_EQ(data.ParaItem2, t.X);
  EXPECT_EQ(data.Cell1, t.Y->GetCells(0, 0));
  EXPECT_EQ(data.Cell2, t.X->GetCells(0, 0));
  EXPECT_EQ(x.Compare(&f, &data), 3 - 1);
  EXPECT_EQ(data.ParaItem1, t.T3);
  EXPECT_EQ(data.ParaItem2, t.T1);
  EXPECT_EQ(data.Cell1, t.T3->GetCells(0, 0));
  EXPECT_EQ(data.Cell2, t.T1->GetCells(1, 1));
}

TEST(LogPosCompare, InvalidPositionsAreNeverEqualOrOrdered) {
  Tree t;
  t.Para(&t.Body, "p", u"ab");
  TKDNLogPos valid = t.At("p", 2), none;
  TKDNLogPos pilcrow = t.Past("p", 4);
  for (TKDNLogPos *other : {&none, &pilcrow}) {
    EXPECT_FALSE(valid.Equal(other));
    EXPECT_FALSE(valid.Less(other));
    EXPECT_FALSE(valid.LessEqual(other));
    EXPECT_FALSE(valid.Greater(other));
    EXPECT_FALSE(valid.GreaterEqual(other));
    EXPECT_FALSE(other->Equal(&valid));
  }
  TKDNLogPos same = t.At("p", 2);
  EXPECT_TRUE(valid.Equal(&same));
  EXPECT_TRUE(valid.LessEqual(&same));
  EXPECT_TRUE(valid.GreaterEqual(&same));
}

// ------------------------------------------------------------------------------------------ moves

namespace {

// P0 "ab", a 1x2 table [c "x" | d "y"], P2 "zz"
struct TableAfterPara : Tree {
  TKDNTable *T;
  TableAfterPara() {
    Para(&Body, "P0", u"ab");
    T = Table(&Body, 1, 2);
    Para(Cell(T, 0, 0), "c", u"x");
    Para(Cell(T, 0, 1), "d", u"y");
    Para(&Body, "P2", u"zz");
  }
};

}  // namespace

TEST(LogPosMove, PosNextAndPrev) {
  TableAfterPara t;
  const Move next = &TKDNLogPos::MovePosNext, prev = &TKDNLogPos::MovePosPrev;
  CheckMoves(t, {
                    {"P0", 1, next, "P0@2", 0},
                    {"P0", 2, next, "P0@3", 0},
                    {"P0", 0, next, "P0@2", 0},
                    {"P0", 3, next, "c@1", 1},  // into the table right after the paragraph
                    {"c", 2, next, "d@1", 1},
                    {"d", 2, next, "P2@1", 1},
                    {"P2", 3, next, "P2@3", 0},  // end of the document
                    {"P0", 4, next, "c@1", 1},   // from the pilcrow
                    {"P2", 3, prev, "P2@2", 0},
                    {"P2", 1, prev, "d@2", 1},  // back into the table before the paragraph
                    {"d", 1, prev, "c@2", 1},
                    {"c", 1, prev, "P0@3", 1},
                    {"P0", 1, prev, "P0@1", 0},  // beginning of the document
                });
}

TEST(LogPosMove, PosNextAtTheEndOfADocumentEndingInATable) {
  Tree t;
  t.Para(&t.Body, "p", u"a");
  TKDNTable *tab = Tree::Table(&t.Body, 1, 1);
  t.Para(Tree::Cell(tab, 0, 0), "c", u"x");
  TKDNLogPos p = t.At("c", 2);
  p.MovePosNext();
  EXPECT_EQ(t.Where(p), "c@2") << "stays rather than losing its paragraph";
  EXPECT_FALSE(p.ParaChanged());
}

TEST(LogPosMove, CharNextAndPrev) {
  Tree t;
  t.Para(&t.Body, "p0", u"ab");
  t.Para(&t.Body, "p1", u"c");
  const Step next = &TKDNLogPos::MoveCharNext, prev = &TKDNLogPos::MoveCharPrev;
  CheckSteps(t, {
                    {"p0", 1, next, true, "p0@2"},
                    {"p0", 3, next, true, "p0@4"},  // beyond the end the last run is found
                    {"p1", 1, prev, true, "p0@3"},
                    {"p1", 2, prev, true, "p1@1"},
                    {"p0", 1, prev, false, "-@1"},
                });
}

TEST(LogPosMove, ParagraphsAndDocumentEnds) {
  TableAfterPara t;
  CheckMoves(t, {
                    {"P0", 2, &TKDNLogPos::MoveParaNext, "c@1", 1},
                    {"d", 1, &TKDNLogPos::MoveParaNext, "P2@1", 1},
                    {"P2", 1, &TKDNLogPos::MoveParaNext, "-@1", 1},  // no next paragraph: unassigned
                    {"P0", 9, &TKDNLogPos::MoveParaNext, "-@1", 0},  // an invalid position: unassigned
                    {"d", 1, &TKDNLogPos::MoveParaPrev, "c@2", 1},
                    {"c", 1, &TKDNLogPos::MoveParaPrev, "P0@3", 1},
                    {"P0", 2, &TKDNLogPos::MoveParaPrev, "P0@2", 0},
                    {"P0", 2, &TKDNLogPos::MoveBeginningOfPara, "P0@1", 0},
                    {"P0", 1, &TKDNLogPos::MoveEndOfPara, "P0@3", 0},
                    {"P2", 2, &TKDNLogPos::MoveBeginningOfDoc, "P0@1", 1},
                    {"P0", 2, &TKDNLogPos::MoveBeginningOfDoc, "P0@1", 0},
                    {"P0", 1, &TKDNLogPos::MoveEndOfDoc, "P2@3", 1},
                    {"P2", 1, &TKDNLogPos::MoveEndOfDoc, "P2@3", 0},
                    {"d", 1, &TKDNLogPos::MoveBeginningOfDoc, "d@1", 0},  // a cell is its own container
                });
}

namespace {

// P0, T (2x2) [a b / c d], U (1x1) [e], P3; and a table V (2x1) whose first cell ends with a nested
// table W (2x1) [q / r], then [s]; and Z (2x1): [g, K (1x1) [k], h / i].
struct CellTree : Tree {
  CellTree() {
    Para(&Body, "P0", u"p0");
    TKDNTable *T = Table(&Body, 2, 2);
    Para(Cell(T, 0, 0), "a", u"a");
    Para(Cell(T, 0, 1), "b", u"b");
    Para(Cell(T, 1, 0), "c", u"c");
    Para(Cell(T, 1, 1), "d", u"d");
    Para(Cell(T, 1, 1), "d2", u"d2");
    TKDNTable *U = Table(&Body, 1, 1);
    Para(Cell(U, 0, 0), "e", u"e");
    Para(&Body, "P3", u"p3");
    TKDNTable *V = Table(&Body, 2, 1);
    Para(Cell(V, 0, 0), "p", u"p");
    TKDNTable *W = Table(Cell(V, 0, 0), 2, 1);
    Para(Cell(W, 0, 0), "q", u"q");
    Para(Cell(W, 1, 0), "r", u"r");
    Para(Cell(V, 1, 0), "s", u"s");
    TKDNTable *Z = Table(&Body, 2, 1);
    Para(Cell(Z, 0, 0), "g", u"g");
    TKDNTable *K = Table(Cell(Z, 0, 0), 1, 1);
    Para(Cell(K, 0, 0), "k", u"k");
    Para(Cell(Z, 0, 0), "h", u"h");
    Para(Cell(Z, 1, 0), "i", u"i");
    Para(&Body, "P9", u"p9");
  }
};

}  // namespace

TEST(LogPosMove, CellMoves) {
  CellTree t;
  const Move next = &TKDNLogPos::MoveCellNext, prev = &TKDNLogPos::MoveCellPrev, down = &TKDNLogPos::MoveCellDown,
             up = &TKDNLogPos::MoveCellUp, left = &TKDNLogPos::MoveCellLeft, right = &TKDNLogPos::MoveCellRight;
  CheckMoves(
      t, {
             {"a", 2, right, "b@1"},   {"b", 2, right, "c@1"},  // the last cell of a row: the first of the next row
             {"b", 2, left, "a@1"},    {"c", 2, left, "b@1"},
             {"d", 2, left, "c@1"},    {"a", 2, down, "c@1"},
             {"b", 2, down, "d@1"},    {"c", 2, down, "e@1"},  // a table right below is entered at its first paragraph
             {"e", 2, down, "P3@1"},   {"r", 2, down, "s@1"},  // out of a nested table that ends its cell
             {"q", 2, down, "r@1"},    {"k", 2, down, "h@1"},  // out of a nested table followed by a paragraph
             {"i", 2, down, "P9@1"},   {"c", 2, up, "a@1"},
             {"a", 2, up, "P0@1"},     {"s", 2, up, "p@1"},
             {"a", 2, next, "b@1"},    {"d", 2, next, "d2@1"},
             {"b", 2, prev, "a@1"},    {"P0", 2, down, "P0@2"},  // outside cells nothing happens
             {"P0", 2, right, "P0@2"}, {"P3", 2, next, "P3@2"},
         });
}

TEST(LogPosMove, CellDownStaysWhenTheTableEndsTheDocument) {
  Tree t;
  t.Para(&t.Body, "p", u"a");
  TKDNTable *tab = Tree::Table(&t.Body, 1, 1);
  t.Para(Tree::Cell(tab, 0, 0), "c", u"x");
  TKDNLogPos p = t.At("c", 2);
  p.MoveCellDown();
  EXPECT_EQ(t.Where(p), "c@2");
}

TEST(LogPosMove, Words) {
  Tree t;
  t.Para(&t.Body, "p0", u"ab cd");
  t.Para(&t.Body, "p1", u"ef, gh");
  t.Para(&t.Body, "p2", u"  ij");
  const Step next = &TKDNLogPos::MoveWordNext, prev = &TKDNLogPos::MoveWordPrev, end = &TKDNLogPos::MoveWordEnd;
  CheckSteps(t, {
                    {"p0", 1, next, true, "p0@4"},
                    {"p0", 4, next, false, "p0@7"},  // from inside the last word: the pilcrow
                    {"p0", 3, next, false, "p0@7"},  // from the blank: over the next word to the pilcrow
                    {"p1", 1, next, true, "p1@5"},   // over the comma and the blank
                    {"p2", 1, next, true, "p2@3"},
                    {"p2", 5, next, false, "p2@5"},  // the end of the document
                    {"p0", 7, next, false, "p0@7"},  // invalid
                    {"p0", 5, prev, true, "p0@4"},
                    {"p0", 4, prev, true, "p0@1"},
                    {"p0", 3, prev, true, "p0@1"},
                    {"p0", 1, prev, false, "p0@1"},  // the beginning of the document
                    {"p1", 1, prev, true, "p0@4"},   // into the previous paragraph's last word
                    {"p1", 5, prev, true, "p1@1"},
                    {"p2", 3, prev, true, "p1@5"},  // over leading blanks into the previous paragraph
                    {"p0", 1, end, true, "p0@3"},
                    {"p0", 4, end, true, "p0@6"},
                    {"p0", 3, end, false, "p0@3"},  // not on a word
                    {"p2", 5, end, false, "p2@5"},
                });
}

// ------------------------------------------------------------------------------------------ runs

namespace {

// One run of a paragraph built run by run: text (or a marker), tracked-change id (0: none), whether
// that change is enabled, and whether the text may be edited in a protected document.
struct RunDesc {
  String Text;
  int32_t RevId = 0;
  bool Enabled = true;
  bool Editable = false;
};

// "[" opens a permission range, "]" closes the last one opened, "{" is the begin marker of a
// complex field.
TKDNLogPara *RunPara(Tree &ATree, const std::string &AName, std::initializer_list<RunDesc> ARuns) {
  TKDNLogPara *p = ATree.Body.AppendPara();
  ATree.Named[AName] = p;
  TKDNCharRuns *runs = p->Runs();
  TKDNCharRunLinked *open = nullptr;
  for (const RunDesc &r : ARuns) {
    TKDNCharRun *cr;
    if (r.Text == u"[") {
      cr = open = runs->AddLinked(nullptr, nullptr, acrltPermission);
    } else if (r.Text == u"]") {
      cr = open->AddNext(nullptr, runs);
    } else if (r.Text == u"{") {
      TKDNCharRunLinked *begin = runs->AddLinked(nullptr, nullptr, acrltComplexField);
      cr = begin;
      begin->AddNext(nullptr, runs);  // a field without result: begin and end next to each other
    } else {
      cr = runs->Add();
      cr->SetText(r.Text);
    }
    cr->SetReadOnly(!r.Editable);
    if (r.RevId != 0) {
      auto rev = std::make_unique<TKDNRevisionData>();
      rev->FId = r.RevId;
      rev->FEnabled = r.Enabled;
      rev->FRevType = artInsert;
      cr->AddRevision(std::move(rev));
    }
  }
  return p;
}

}  // namespace

TEST(LogPosMove, Revisions) {
  Tree t;
  // ab(1) cd ef(2) gh(2) / ij / kl(3, disabled) mn(4)
  RunPara(t, "p0", {{u"ab", 1}, {u"cd"}, {u"ef", 2}, {u"gh", 2}});
  RunPara(t, "p1", {{u"ij"}});
  RunPara(t, "p2", {{u"kl", 3, false}, {u"mn", 4}});
  const Step next = &TKDNLogPos::MoveRevisionNext, prev = &TKDNLogPos::MoveRevisionPrev,
             begin = &TKDNLogPos::MoveRevisionBeginning, end = &TKDNLogPos::MoveRevisionEnd;
  CheckSteps(
      t,
      {
          {"p0", 1, next, true, "p0@5"},    {"p0", 3, next, true, "p0@5"},
          {"p0", 5, next, true, "p0@7"},    {"p0", 7, next, true, "p2@3"},  // across paragraphs, over a disabled change
          {"p2", 3, next, false, "p2@3"},   {"p1", 3, next, true, "p2@3"},
          {"p0", 10, next, false, "p0@10"},  // the pilcrow: invalid
          {"p2", 4, prev, true, "p0@9"},    {"p1", 1, prev, true, "p0@9"},
          {"p0", 7, prev, true, "p0@3"},  // the change ending here is not the previous one
          {"p0", 3, prev, false, "p0@3"},   {"p0", 2, prev, false, "p0@2"},
          {"p0", 8, begin, true, "p0@5"},   {"p0", 6, end, true, "p0@9"},
          {"p0", 2, begin, true, "p0@1"},   {"p0", 1, end, true, "p0@3"},
          {"p0", 3, begin, false, "p0@3"},                                   // no tracked change here
          {"p1", 1, end, false, "p1@1"},    {"p2", 1, begin, true, "p2@1"},  // a disabled change still has its record
          {"p0", 10, end, false, "p0@10"},
      });
}

// A paragraph mark's tracked change is a stop of its own at the end of its paragraph's text, going
// either way; a disabled one is passed over.
TEST(LogPosMove, RevisionsOfParagraphMarks) {
  Tree t;
  // ab cd(1) ¶(ins) / ef ¶(ins, disabled) / gh(2) ¶(del) / ij
  TKDNLogPara *p0 = RunPara(t, "p0", {{u"ab"}, {u"cd", 1}});
  TKDNLogPara *p1 = RunPara(t, "p1", {{u"ef"}});
  TKDNLogPara *p2 = RunPara(t, "p2", {{u"gh", 2}});
  RunPara(t, "p3", {{u"ij"}});
  for (auto [para, kind, enabled] :
       {std::tuple{p0, artInsert, true}, std::tuple{p1, artInsert, false}, std::tuple{p2, artDelete, true}}) {
    auto rev = std::make_unique<TKDNRevisionData>();
    rev->FRevType = kind;
    rev->FEnabled = enabled;
    para->SetMarkRevision(std::move(rev));
  }
  const Step next = &TKDNLogPos::MoveRevisionNext, prev = &TKDNLogPos::MoveRevisionPrev;
  CheckSteps(t, {
                    {"p0", 1, next, true, "p0@3"},
                    {"p0", 3, next, true, "p0@5"},  // the mark after cd
                    {"p0", 5, next, true, "p2@1"},  // over p1's disabled one
                    {"p2", 1, next, true, "p2@3"},
                    {"p2", 3, next, false, "p2@3"},  // on the last one
                    {"p3", 2, prev, true, "p2@3"},
                    {"p2", 3, prev, true, "p0@5"},  // gh ends where it stands
                    {"p1", 2, prev, true, "p0@5"},
                    {"p0", 5, prev, false, "p0@5"},
                });
}

TEST(LogPosMove, RevisionBeginningAndEndOverOneChangeOfThreeRuns) {
  Tree t;
  RunPara(t, "p", {{u"x"}, {u"ab", 7}, {u"cd", 7}, {u"ef", 7}, {u"gh", 8}});
  TKDNLogPos p = t.At("p", 4);  // on the second run of change 7
  EXPECT_TRUE(p.MoveRevisionBeginning());
  EXPECT_EQ(p.CharPos(), 2);
  p.SetCharPos(4);
  EXPECT_TRUE(p.MoveRevisionEnd());
  EXPECT_EQ(p.CharPos(), 8);
}

TEST(LogPosMove, EditableRanges) {
  Tree t;
  // ab [ cd ] ef GH / ij / { kl   (upper case: editable text; ranges are zero-width markers)
  RunPara(t, "p0", {{u"ab"}, {u"["}, {u"cd"}, {u"]"}, {u"ef"}, {u"GH", 0, true, true}});
  RunPara(t, "p1", {{u"ij"}});
  RunPara(t, "p2", {{u"{"}, {u"kl"}});
  const Step next = &TKDNLogPos::MoveEditNext, prev = &TKDNLogPos::MoveEditPrev;
  CheckSteps(t, {
                    {"p0", 1, next, true, "p0@3"},  // the permission range's first marker
                    {"p0", 3, next, true, "p0@7"},  // an editable text run
                    {"p0", 7, next, true, "p2@1"},  // a complex field in a later paragraph
                    {"p1", 2, next, true, "p2@1"},
                    {"p2", 1, next, false, "p2@1"},
                    {"p0", 7, prev, true, "p0@3"},
                    {"p2", 2, prev, true, "p0@3"},  // over the field's markers, back to the permission range
                    {"p0", 3, prev, false, "p0@3"},
                    {"p0", 10, prev, false, "p0@10"},  // the pilcrow: invalid
                });
}

TEST(LogPosMove, RunWalksCrossParagraphsWithRuns) {
  Tree t;
  RunPara(t, "p0", {{u"a"}, {u"b"}});
  t.Body.AppendPara();  // no runs at all
  RunPara(t, "p2", {{u"c"}});
  TKDNLogPos p = t.At("p0");
  TKDNCharRun *cr = t["p0"]->CRFirst();
  kdn::String seen;
  do seen += cr->GetText();
  while (p.MoveCharRunNext(cr));
  EXPECT_EQ(seen, u"abc");
  EXPECT_EQ(t.NameOf(p), "p2");
  seen.clear();
  do seen += cr->GetText();
  while (p.MoveCharRunPrev(cr));
  EXPECT_EQ(seen, u"cba");
  EXPECT_EQ(t.NameOf(p), "p0");
}

// ------------------------------------------------------------------------------------------ what lies at it

TEST(LogPos, PropertiesHyperlinkAndRevisionAtThePosition) {
  Tree t;
  TKDNLogPara *p = RunPara(t, "p", {{u"ab"}, {u"cd", 5}});
  TKDNCharRun *plain = p->CRFirst();
  TKDNCharRun *changed = plain->Next();
  TKDNCHPX *own = changed->AddCHPX();
  TKDNHyperlink *link = t.Doc.Hyperlinks.Add(u"http://example.org", ahtURL);
  TKDNCharRun *linkRun = p->Runs()->AddHyperlink(nullptr, link);
  linkRun->SetText(u"ef");
  TKDNCHPX *master = t.Doc.MasterCHP.FCHPX.get();

  struct {
    Integer Pos;
    TKDNCHPX *CHPX, *ValidCHPX;
    TKDNHyperlink *Link;
    TKDNCharRun *Revision;
  } const cases[] = {
      {1, master, plain->GetValidCHPX(), nullptr, nullptr},
      {3, own, own, nullptr, changed},
      {5, master, linkRun->GetValidCHPX(), link, nullptr},
      {7, master, linkRun->GetValidCHPX(), link, nullptr},  // the end position finds the last run
  };
  for (const auto &c : cases) {
    TKDNLogPos pos = t.At("p", c.Pos);
    SCOPED_TRACE(c.Pos);
    EXPECT_EQ(pos.CHPX(), c.CHPX);
    EXPECT_EQ(pos._CHPX(), c.ValidCHPX);
    EXPECT_EQ(pos.Hyperlink(), c.Link);
    EXPECT_EQ(pos.IsInRevision(), c.Revision);
    EXPECT_EQ(pos.PAPX(), p->PAPX());
  }
  TKDNLogPos none;
  EXPECT_EQ(none._CHPX(), nullptr);
  EXPECT_EQ(none.CharRun(), nullptr);
  EXPECT_EQ(none.IsInRevision(), nullptr);
}

TEST(LogPosMove, StartAndEndOfCharacterClassAcrossParagraphs) {
  Tree t;
  t.Para(&t.Body, "p0", u"ab  ");
  t.Para(&t.Body, "p1", u"  cd");
  t.Para(&t.Body, "p2", u"   ");
  const auto start = [](TKDNLogPos &p) { return p.MoveStartOfCharType(actNotPunctuation); };
  const auto end = [](TKDNLogPos &p) { return p.MoveEndOfCharType(actNotPunctuation); };
  const struct {
    std::string From;
    Integer Pos;
    bool Start;
    bool Result;
    std::string To;
  } cases[] = {
      {"p0", 3, true, true, "p1@3"},  // nothing more in p0: on in the next paragraph
      {"p0", 2, true, true, "p0@1"},  {"p1", 4, true, true, "p1@3"},
      {"p2", 2, true, false, "p2@2"},                                  // nothing follows: the position stays
      {"p1", 3, false, true, "p1@4"}, {"p1", 2, false, true, "p0@5"},  // back into the previous paragraph
      {"p1", 6, true, false, "p1@6"},                                  // invalid
  };
  for (const auto &c : cases) {
    TKDNLogPos p = t.Start(c.From, c.Pos);
    SCOPED_TRACE(c.From + "@" + std::to_string(c.Pos) + (c.Start ? " start" : " end"));
    EXPECT_EQ(c.Start ? start(p) : end(p), c.Result);
    EXPECT_EQ(t.Where(p), c.To);
  }
}

TEST(LogPos, AssignBookmarkGoesToItsFirstMarker) {
  Tree t;
  TKDNLogPara *p = RunPara(t, "p", {{u"abc"}, {u"["}, {u"de"}});
  auto *marker = static_cast<TKDNCharRunLinked *>(p->GetItems(1));
  auto sel = std::make_unique<TKDNFieldSelectionImpl>();
  sel->SetFirstPara(p);
  sel->SetFirstRun(marker);
  TKDNBookmark *bm = t.Doc.Bookmarks.Add(u"mark", std::move(sel));
  TKDNLogPos pos;
  pos.Assign(bm);
  EXPECT_EQ(t.Where(pos), "p@4");

  TKDNBookmark *empty = t.Doc.Bookmarks.Add(u"nowhere", std::make_unique<TKDNFieldSelectionImpl>());
  pos.Assign(empty);
  EXPECT_FALSE(pos.Assigned());
}

TEST(LogPos, InsertTextOnlyAtAValidPosition) {
  Tree t;
  t.Para(&t.Body, "p", u"ad");
  for (Integer pos : {4, 0}) {
    TKDNLogPos p = t.Start("p", pos);
    EXPECT_THROW(p.InsertText(u"bc"), Exception) << "the pilcrow and position 0 insert nothing: " << pos;
  }
  TKDNLogPos p = t.Start("p", 2);
  p.InsertText(u"bc");
  EXPECT_EQ(t["p"]->GetText(), u"abcd");
}

// A word move into an empty paragraph stays in it, and text inserted there lands: for a paragraph
// emptied by deleting its text (it keeps no run) as for a new empty one. An insert through a
// position outside its paragraph, or without a paragraph, raises instead of losing the text.
TEST(LogPosEmptyParagraph, WordLeftLandsAndTheInsertIsKept) {
  for (bool emptied : {true, false}) {
    SCOPED_TRACE(emptied ? "emptied by DeleteText" : "new empty paragraph");
    Tree t;
    t.Para(&t.Body, "first", emptied ? u"one two" : u"");
    t.Para(&t.Body, "second", u"x.y");
    if (emptied) t["first"]->DeleteText(1, 8);
    EXPECT_EQ(t["first"]->EndOfParaPos(), 1);
    TKDNLogPos p = t.At("second", 1);
    p.MoveWordPrev();
    EXPECT_EQ(t.Where(p), "first@1");
    EXPECT_TRUE(p.Valid());
    p.InsertText(u"Z");
    EXPECT_EQ(t["first"]->GetPlainText(), u"Z");
  }
  Tree t;
  t.Para(&t.Body, "a", u"ab");
  for (Integer cp : {0, 4, 100}) {
    TKDNLogPos p = t.Start("a", cp);
    EXPECT_THROW(p.InsertText(u"Z"), Exception) << cp;
  }
  TKDNLogPos none;
  EXPECT_THROW(none.InsertText(u"Z"), Exception);
  EXPECT_EQ(t["a"]->GetPlainText(), u"ab");
}
