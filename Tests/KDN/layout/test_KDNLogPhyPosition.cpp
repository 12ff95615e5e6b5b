// Positions with rows and the caret, over rows laid out by hand (line breaking fills them later):
// row lookup, the row geometry, comparisons, row moves and the caret's move bracket.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using test::U8;

// Lays a paragraph out in rows starting at the given 1-based positions (the first must be 1);
// the last row runs to the end of the text.
void LayOut(TKDNLogPara *APara, const std::vector<Integer> &AStarts) {
  APara->Rows()->Clear();
  const Integer len = APara->EndOfParaPos() - 1;
  for (size_t i = 0; i < AStarts.size(); ++i) {
    const Integer first = AStarts[i];
    const Integer last = i + 1 < AStarts.size() ? AStarts[i + 1] - 1 : len;
    TKDNPhyRow *row = APara->Rows()->Add();
    row->FLogPos1 = first;
    if (last < first) continue;  // an empty paragraph's row holds no characters
    TKDNCharRun *cr1 = APara->Runs()->FindAbsolute(first, true);
    TKDNCharRun *cr2 = APara->Runs()->FindAbsolute(last, true);
    row->FCR1 = cr1;
    row->FCR2 = cr2;
    row->FCRPos1 = first - cr1->StartPos() + 1;
    row->FCRPos2 = last - cr2->StartPos() + 1;
    row->FPara = APara;
  }
}

struct RowsTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNLogPara *P1 = nullptr;  // "aaaaaaaaaabbbbbbbbbb": rows 1-10 and 11-20
  TKDNLogPara *P2 = nullptr;  // "cccccdddddeeeee" in two runs: rows 1-5, 6-10, 11-15
  TKDNLogPara *P3 = nullptr;  // "f": one row

  RowsTest() {
    P1 = test::AddParas(Doc.Paras(), {u"aaaaaaaaaabbbbbbbbbb"});
    P2 = test::AddRunsPara(Doc.Paras(), {u"cccccddd", u"ddeeeee"});
    P3 = test::AddParas(Doc.Paras(), {u"f"});
    LayOut(P1, {1, 11});
    LayOut(P2, {1, 6, 11});
    LayOut(P3, {1});
  }

  TKDNLogPhyPosition At(TKDNLogPara *APara, Integer ACharPos) {
    TKDNLogPhyPosition p;
    p.Reset(APara);
    p.SetCharPos(ACharPos);
    return p;
  }
};

TEST_F(RowsTest, RowGeometry) {
  TKDNLogPhyPosition p = At(P1, 11);
  EXPECT_EQ(p.RowIndex(), 1);
  p.SetCharPos(10);
  EXPECT_EQ(p.RowIndexRaw(), -1);
  EXPECT_EQ(p.RowIndex(), 0);
  EXPECT_EQ(p.EOLPos(0), 10);
  EXPECT_EQ(p.EOLPlusPos(0), 11);
  EXPECT_EQ(p.EOLPlusPos(1), 21);
  EXPECT_EQ(p.BOLPos(1), 11);
  EXPECT_EQ(p.Row(), P1->Rows()->GetItems(0));

  // FindRow over the positions of the three-row paragraph, the end position and beyond.
  TKDNLogPhyPosition q = At(P2, 1);
  const std::pair<Integer, Integer> rows[] = {{1, 0}, {5, 0}, {6, 1}, {10, 1}, {11, 2}, {15, 2}, {16, 2}, {17, -1}};
  for (const auto &[pos, row] : rows) EXPECT_EQ(q.FindRow(pos), row) << "pos " << pos;

  // EOLPos without argument waits for the row; BOLPos computes it.
  TKDNLogPhyPosition r = At(P2, 7);
  EXPECT_EQ(r.EOLPos(), 0);
  EXPECT_EQ(r.BOLPos(), 6);
  EXPECT_EQ(r.EOLPos(), 10);
  EXPECT_EQ(r.RelativePos(), 2);
  r.SetCharPos(16);
  EXPECT_EQ(r.RelativePos(), 6);  // the paragraph's end position still counts in the last row
}

TEST_F(RowsTest, RowQueriesBeyondTheParagraphRaise) {
  TKDNLogPhyPosition p = At(P3, 1);
  p.TKDNLogPos::MoveRelative(4);  // to 5, past the text: only the unchecked move goes there
  try {
    p.RowIndex();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(U8(e.Message()), "Can not find row. Pos=5");
  }
  EXPECT_EQ(p.BOLPos(), 0);
  EXPECT_EQ(p.RelativePos(), 0);
}

TEST_F(RowsTest, RowComparisons) {
  TKDNLogPhyPosition a = At(P1, 3);
  TKDNLogPhyPosition b = At(P1, 15);
  EXPECT_TRUE(a.LessRow(&b));
  EXPECT_FALSE(b.LessRow(&a));
  EXPECT_TRUE(b.GreaterRow(&a));
  EXPECT_TRUE(a.LessEqualRow(&a));
  EXPECT_TRUE(a.GreaterEqualRow(&a));
  TKDNLogPhyPosition c = At(P1, 9);
  EXPECT_TRUE(a.EqualRow(&c));
  EXPECT_FALSE(a.LessRow(&c));
  TKDNLogPhyPosition d = At(P2, 1);
  EXPECT_TRUE(b.LessRow(&d));  // an earlier paragraph is less whatever the rows
  EXPECT_FALSE(d.LessEqualRow(&b));

  // In different lists the logical order decides.
  TKDNTable *table = test::AddTable(Doc.Paras(), 1, 1, u"T");
  TKDNLogPara *cellPara = table->GetRows(0)->GetCells(0)->Paras()->First();
  LayOut(cellPara, {1});
  TKDNLogPhyPosition e = At(cellPara, 1);
  EXPECT_TRUE(d.LessRow(&e));
  EXPECT_TRUE(e.GreaterRow(&d));
}

TEST_F(RowsTest, MovesOverRows) {
  TKDNLogPhyPosition p = At(P1, 3);
  EXPECT_TRUE(p.MoveRowNext());
  EXPECT_EQ(p.CharPos(), 11);
  EXPECT_EQ(p.RowIndexRaw(), 1);
  EXPECT_TRUE(p.MoveRowNext());
  EXPECT_EQ(p.Para(), P2);
  EXPECT_EQ(p.CharPos(), 1);
  EXPECT_TRUE(p.ParaChanged());
  EXPECT_TRUE(p.MoveRowPrev());
  EXPECT_EQ(p.Para(), P1);
  EXPECT_EQ(p.CharPos(), 11);

  // The last row of the last paragraph: first to its end position, then no further.
  TKDNLogPhyPosition q = At(P3, 1);
  EXPECT_TRUE(q.MoveRowNext());
  EXPECT_EQ(q.CharPos(), 2);
  EXPECT_FALSE(q.MoveRowNext());
  TKDNLogPhyPosition top = At(P1, 5);
  EXPECT_FALSE(top.MoveRowPrev());

  // Line start and end.
  TKDNLogPhyPosition r = At(P2, 8);
  r.MoveBOL();
  EXPECT_EQ(r.CharPos(), 6);
  r.MoveEOLPlus();
  EXPECT_EQ(r.CharPos(), 10);
  r.SetCharPos(12);
  r.MoveEOLPlus();
  EXPECT_EQ(r.CharPos(), 16);

  // Paragraph moves: from the second row back to the paragraph's own start.
  TKDNLogPhyPosition s = At(P1, 15);
  s.MoveParaPrev();
  EXPECT_EQ(s.Para(), P1);
  EXPECT_EQ(s.CharPos(), 1);
  s.MoveParaPrev();
  EXPECT_EQ(s.Para(), P1);
  TKDNLogPhyPosition t = At(P2, 3);
  t.MoveParaPrev();
  EXPECT_EQ(t.Para(), P1);
  t.MoveParaNext();
  EXPECT_EQ(t.Para(), P2);

  // Iteration row by row over the whole body.
  TKDNLogPhyPosition it = At(P1, 1);
  int steps = 0;
  while (it.IterateNext()) ++steps;
  EXPECT_EQ(steps, 5);  // 2 + 3 + 1 rows
  while (it.IteratePrev()) --steps;
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(it.Para(), P1);
}

TEST_F(RowsTest, MoveRelativeAndEnds) {
  TKDNLogPhyPosition p = At(P2, 3);
  p.MoveRelative(-100);
  EXPECT_EQ(p.Para(), P2);
  EXPECT_EQ(p.CharPos(), 1);
  p.MoveRelative(20);  // 15 characters + end position 16 of P2, then into P3
  EXPECT_EQ(p.Para(), P3);
  EXPECT_EQ(p.CharPos(), 2);  // pulled to P3's end position
  EXPECT_TRUE(p.ParaChanged());
  p.MoveEndOfDoc();
  EXPECT_EQ(p.RowIndexRaw(), 0);
  p.MoveBeginningOfDoc();
  EXPECT_EQ(p.Para(), P1);
  EXPECT_EQ(p.RowIndexRaw(), 0);
  p.MoveEndOfPara();
  EXPECT_EQ(p.RowIndexRaw(), 1);
  EXPECT_TRUE(p.RowIsAtEndOfPara());
  EXPECT_TRUE(p.HaveNextRow());
  p.MoveBeginningOfPara();
  EXPECT_TRUE(p.RowIsAtBeginningOfDoc());
  EXPECT_FALSE(p.HavePrevRow());
}

TEST_F(RowsTest, ResetOnlyWithoutAParagraph) {
  TKDNLogPhyPosition p;
  EXPECT_FALSE(p.Valid());
  p.Reset(P2);
  EXPECT_EQ(p.Para(), P2);
  p.SetCharPos(4);
  p.Reset(P1);
  EXPECT_EQ(p.Para(), P2);
  EXPECT_EQ(p.CharPos(), 4);
  EXPECT_THROW(p.SetCharPos(40), Exception);  // past the text
  p.TKDNLogPos::MoveRelative(36);             // to 40: a position the text shrank from under
  p.MakeValid();
  EXPECT_EQ(p.CharPos(), 16);
}

TEST_F(RowsTest, CellMoves) {
  TKDNTable *table = test::AddTable(Doc.Paras(), 2, 2, u"T");
  TKDNLogPhyPosition p;
  p.Reset(table->GetRows(1)->GetCells(1)->Paras()->First());
  p.MoveCellNext();  // past the last cell: the table grows by a row
  ASSERT_EQ(table->Count(), 3);
  EXPECT_EQ(p.Para(), table->GetRows(2)->GetCells(0)->Paras()->First());
  p.MoveCellPrev();
  EXPECT_EQ(p.Para(), table->GetRows(1)->GetCells(1)->Paras()->First());
  p.MoveCell(0, 0);
  EXPECT_EQ(p.Para(), table->GetRows(0)->GetCells(0)->Paras()->First());
  p.MoveCell(table, 9, 9);  // pulled into the table
  EXPECT_EQ(p.Para(), table->GetRows(2)->GetCells(1)->Paras()->First());
}

struct CaretTest : RowsTest {
  TKDNCaretLogPhyPosition *Caret = Doc.CaretPos();
  std::vector<std::string> Events;

  CaretTest() {
    Caret->SetOnBeforeMove([this](TObject *) { Events.push_back("before"); });
    Caret->SetOnAfterMove([this](TObject *) { Events.push_back("after"); });
  }
};

TEST_F(CaretTest, EveryMoveIsBracketed) {
  Caret->Reset(P1);
  EXPECT_TRUE(Events.empty());  // Reset fires nothing
  Caret->MoveRowNext();
  EXPECT_EQ(Events, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(Caret->CharPos(), 11);
  EXPECT_EQ(Caret->OldCharPos(), 1);
  EXPECT_EQ(Caret->OldPara(), P1);
  EXPECT_TRUE(Caret->PosChanged());
  EXPECT_TRUE(Caret->RowChanged());
  EXPECT_EQ(Caret->CharRun(), P1->GetItems(0));
  Events.clear();
  Caret->MoveRelative(2);
  EXPECT_EQ(Events.size(), 2u);
  EXPECT_FALSE(Caret->RowChanged());

  TKDNLogPhyPosition other;
  other.Reset(P3);
  Caret->MoveToPos(&other);
  EXPECT_EQ(Caret->Para(), P3);
}

TEST_F(CaretTest, MoveToAnotherDocumentRaises) {
  TKDNLogDocEditor otherDoc(aldtMain, &Errors, nullptr);
  TKDNLogPara *foreign = test::AddParas(otherDoc.Paras(), {u"elsewhere"});
  Caret->Reset(P1);
  TKDNLogPhyPosition target;
  target.Reset(foreign);
  try {
    Caret->MoveToPos(&target);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(U8(e.Message()), "Target position is in another document.");
  }
  EXPECT_EQ(Caret->Para(), P1);
  TKDNLogPos logical;
  logical.Assign(foreign, 2);
  Caret->MoveToPos(&logical);  // a logical position is not checked
  EXPECT_EQ(Caret->Para(), foreign);
}

TEST_F(CaretTest, EnteringASimpleField) {
  TKDNLogPara *para = test::AddParas(Doc.Paras(), {u"ab"});
  TKDNCharRunSimpleField *f =
      para->Runs()->AddSimpleField(nullptr, std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release(), true);
  f->SetText(u"123");
  Caret->Reset(para);
  Caret->MoveRelative(2);  // onto the field's first character
  EXPECT_TRUE(Caret->EnterField());
  EXPECT_EQ(Caret->Field(), f->SimpField());
  Caret->MoveRelative(1);
  EXPECT_FALSE(Caret->EnterField());
  EXPECT_EQ(Caret->Field(), f->SimpField());
  Caret->MoveBeginningOfPara();
  EXPECT_EQ(Caret->Field(), nullptr);
}

TEST_F(CaretTest, SaveAndRestore) {
  Caret->Reset(P2);
  Caret->SetCharPos(9);
  Caret->SavePos();
  Caret->RestorePos(Doc.Paras());
  EXPECT_EQ(Caret->Para(), P2);
  EXPECT_EQ(Caret->CharPos(), 9);
  // The saved paragraph is gone: the last paragraph at its end.
  Doc.Paras()->Delete(2);
  Doc.Paras()->Delete(1);
  Caret->RestorePos(Doc.Paras());
  EXPECT_EQ(Caret->Para(), P1);
  EXPECT_EQ(Caret->CharPos(), 21);

  Caret->SetCharPos(15);
  Caret->UpdatePosRelative(3);
  EXPECT_EQ(Caret->CharPos(), 13);
  Caret->UpdatePosRelative(40);
  EXPECT_EQ(Caret->CharPos(), 21);
}

TEST_F(CaretTest, CellMode) {
  TKDNTable *table = test::AddTable(Doc.Paras(), 2, 2, u"T");
  TKDNLogPara *after = test::AddParas(Doc.Paras(), {u"after"});
  auto cell = [&](int r, int c) { return table->GetRows(r)->GetCells(c); };
  Caret->MoveCellDown();  // no cell: nothing
  EXPECT_TRUE(Events.empty());
  Caret->Reset(cell(0, 0)->Paras()->First());
  Caret->SetCell(cell(0, 0));
  Caret->MoveCellRight();
  EXPECT_EQ(Caret->Cell(), cell(0, 1));
  EXPECT_EQ(Caret->Para(), cell(0, 1)->Paras()->First());
  Caret->MoveCellRight();  // the row ends here: the caret stays in its cell
  EXPECT_EQ(Caret->Cell(), cell(0, 1));
  Caret->MoveCellLeft();
  EXPECT_EQ(Caret->Cell(), cell(0, 0));
  Caret->MoveCellDown();
  EXPECT_EQ(Caret->Cell(), cell(1, 0));
  EXPECT_EQ(Caret->Para(), cell(1, 0)->Paras()->First());
  Caret->MoveCellDown();  // below the table: the item after it, out of cell mode
  EXPECT_EQ(Caret->Cell(), nullptr);
  EXPECT_EQ(Caret->Para(), after);
  Caret->SetCell(cell(0, 1));
  Caret->MoveCellUp();  // above the table
  EXPECT_EQ(Caret->Cell(), nullptr);
  EXPECT_EQ(Caret->Para(), P3);
  EXPECT_EQ(Events.size(), 12u);
}

TEST_F(CaretTest, BitmapOfThePictureAtOrAfterTheCaret) {
  TKDNLogPara *para = test::AddRunsPara(Doc.Paras(), {u"a", u"b"});
  TFileStream bmp(test::DataFile("images/bmp24.bmp").string(), fmOpenRead);
  auto *pict = dynamic_cast<TKDNCharRunPicture *>(para->AppendPicture(&bmp, aptBMP));
  ASSERT_NE(pict, nullptr);
  Caret->Reset(para);
  EXPECT_EQ(Caret->Bitmap(), nullptr);  // in the run "a", followed by the run "b"
  Caret->MoveRelative(1);               // at "b", followed by the picture
  EXPECT_EQ(Caret->Bitmap(), pict->Bitmap());
  Caret->MoveRelative(1);  // on the picture
  EXPECT_EQ(Caret->Bitmap(), pict->Bitmap());
  EXPECT_NE(pict->Bitmap(), nullptr);
}

// Rows broken by widths the recording device measures: the text fills each row up to the width,
// breaking after the last blank that fits (one word longer than the row is cut).
void BreakWithDevice(TKDNLogPara *APara, TKDNGDI &AGDI, double AWidth) {
  const String text = APara->GetText();
  std::vector<Integer> starts;
  size_t start = 0;
  while (start < text.size()) {
    starts.push_back(static_cast<Integer>(start) + 1);
    size_t n = 1;
    while (start + n < text.size() && AGDI.TextWidthF(text.substr(start, n + 1)) <= AWidth) ++n;
    size_t end = start + n;
    if (end < text.size()) {
      if (text[end] == u' ') {
        ++end;  // a blank right after the row hangs at its end
      } else {
        const size_t blank = text.rfind(u' ', end - 1);
        if (blank != String::npos && blank >= start) end = blank + 1;
      }
    }
    start = end;
  }
  if (starts.empty()) starts.push_back(1);
  LayOut(APara, starts);
}

TEST_F(CaretTest, RowsMeasuredByTheRecordingDevice) {
  TKDNGDIRecorder gdi;  // 96 ppi, every character half an em
  TKDNFontData font;
  font.FSize = 12;  // 16 px: 8 px a character
  gdi.SetFont(&font);
  ASSERT_DOUBLE_EQ(gdi.TextWidthF(u"abcd"), 32);
  TKDNLogPara *para = test::AddParas(Doc.Paras(), {u"the quick brown fox jumps over the lazy dog"});
  BreakWithDevice(para, gdi, 80);  // ten characters a row
  std::vector<Integer> bols;
  for (int i = 0; i < para->Rows()->Count(); ++i) bols.push_back(para->Rows()->GetItems(i)->FLogPos1);
  // "the quick ", "brown fox ", "jumps over ", "the lazy ", "dog"
  EXPECT_EQ(bols, (std::vector<Integer>{1, 11, 21, 32, 41}));

  // Every position belongs to the row whose span holds it; the end position to the last row.
  TKDNLogPhyPosition p;
  p.Reset(para);
  for (Integer pos = 1; pos <= para->EndOfParaPos(); ++pos) {
    p.SetCharPos(pos);
    const Integer row = p.RowIndex();
    EXPECT_LE(p.BOLPos(row), pos);
    EXPECT_TRUE(pos <= p.EOLPos(row) || pos == para->EndOfParaPos()) << pos;
  }

  // The caret walks the rows down and back, keeping its place in the row as a front end does.
  Caret->Reset(para);
  Caret->SetCharPos(3);
  std::vector<Integer> down;
  const Integer rel = Caret->RelativePos();
  for (int step = 0; step < 10 && Caret->MoveRowNext(); ++step) {
    if (Caret->RowChanged()) Caret->UpdatePosRelative(rel);
    down.push_back(Caret->CharPos());
  }
  EXPECT_EQ(down, (std::vector<Integer>{13, 23, 34, 43, 44}));  // the last step goes to the end position
  Caret->MoveBOL();
  EXPECT_EQ(Caret->CharPos(), 41);
  int up = 0;
  while (up < 20 && Caret->MoveRowPrev()) ++up;
  EXPECT_EQ(up, 4 + 1 + 3 + 2);  // this paragraph's rows, then P3, P2 and P1
  EXPECT_EQ(Caret->Para(), P1);
  EXPECT_EQ(Caret->CharPos(), 1);
}

}  // namespace
}  // namespace kdn
