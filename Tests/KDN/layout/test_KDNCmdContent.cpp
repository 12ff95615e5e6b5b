// Content commands: format values, scripts and alignment, insertion of lines, text boxes, pictures
// and text at a position, table editing from the caret and the selections, graphic properties,
// page settings, and stepping through, accepting and rejecting tracked changes.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "KDNEditTestSupport.h"
#include "TestSupport.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"

namespace kdn {
namespace {

using test::U8;

struct CmdContentTest : test::EditFixture {
  void Select(int APara, Integer APos1, Integer APos2) {
    Caret(APara, APos1);
    Doc->Selections()->DropAnchor();
    Caret(APara, APos2);
    Doc->Selections()->Update();
  }
  TKDNCHPX *At(int APara, Integer APos) {
    TKDNLogPos p;
    p.Assign(Para(APara), APos);
    return p.GetCHPX();
  }
  // A body of one table (AC x AR), each cell holding its "cr" name, the caret in cell (ACol, ARow).
  TKDNTable *Grid(Integer AC, Integer AR, Integer ACol, Integer ARow) {
    Doc->Clear();
    TKDNTable *t = Doc->Paras()->AddTable(AC, AR);
    for (Integer r = 0; r < AR; ++r)
      for (Integer c = 0; c < AC; ++c)
        t->GetRows(r)->Cells(c)->Paras()->AppendPara(String(1, char16_t(u'a' + c)) + String(1, char16_t(u'0' + r)));
    Doc->AppendPara(u"end");
    InCell(t, ACol, ARow);
    return t;
  }
  void InCell(TKDNTable *t, Integer ACol, Integer ARow) {
    TKDNLogPos p;
    p.Assign(t->GetRows(ARow)->Cells(ACol)->Paras()->First(), 1);
    if (!Doc->CaretPos()->Para()) Doc->CaretPos()->Reset(p.Para());
    Doc->CaretPos()->MoveToPos(&p);
  }
};

TEST_F(CmdContentTest, FormatValuesAndScripts) {
  SetText(u"alpha beta");
  Caret(0, 2);  // in "alpha": the word is the range
  Doc->CmdFormat(kdcFormatColor, Integer(0xFF0000));
  EXPECT_EQ(At(0, 3)->GetColor(), 0xFF0000u);
  EXPECT_TRUE(!At(0, 8) || At(0, 8)->GetColor() != 0xFF0000u);
  Doc->CmdFormat(kdcFormatFontName, u"Courier New");
  EXPECT_EQ(U8(At(0, 3)->GetFontName()), "Courier New");
  Doc->ClearSelection();
  Caret(0, 8);
  Doc->Command(kdcFormatSuperscript);
  EXPECT_EQ(At(0, 8)->GetSubSuperscript(), 2);
  Doc->ClearSelection();
  Caret(0, 8);
  Doc->Command(kdcFormatSuperscript);  // the same script again goes back to normal
  EXPECT_EQ(At(0, 8)->GetSubSuperscript(), 0);
  Doc->ClearSelection();
  Caret(0, 8);
  Doc->Command(kdcFormatSubscript);
  EXPECT_EQ(At(0, 8)->GetSubSuperscript(), 1);
  // Paragraph alignment and colour over the selection's paragraphs.
  SetText(u"one\r\ntwo\r\nthree");
  Caret(0, 2);
  Doc->Selections()->DropAnchor();
  Caret(1, 2);
  Doc->Selections()->Update();
  Doc->Command(kdcFormatParaCenter);
  Doc->CmdFormat(kdcFormatParaColor, Integer(0x00FF00));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Para(i)->PAPX());
    EXPECT_EQ(Para(i)->PAPX()->GetAlignment(), 1);
    EXPECT_EQ(Para(i)->PAPX()->GetColor(), 0x00FF00u);
  }
  EXPECT_TRUE(!Para(2)->PAPX() || Para(2)->PAPX()->GetAlignment() == 0);
  // Bullets by style; the "none" style removes them.
  Doc->CmdFormat(kdcFormatParaBullet, Integer(ablsDefault));
  EXPECT_TRUE(Para(0)->PAPX()->GetNumbering());
  Doc->CmdFormat(kdcFormatParaBullet, Integer(ablsNone));
  EXPECT_FALSE(Para(0)->PAPX()->GetNumbering());
  Doc->CmdFormat(kdcFormatParaNumbering, Integer(anstDecimal));
  EXPECT_TRUE(Para(1)->PAPX()->GetNumbering());
  Doc->CmdFormat(kdcFormatParaNumbering, Integer(anstNone));
  EXPECT_FALSE(Para(1)->PAPX()->GetNumbering());
}

TEST_F(CmdContentTest, FormatRangeSpansParagraphs) {
  SetText(u"abc\r\ndef\r\nghi");
  TKDNCHPX bold(Doc->MasterCHP());
  bold.AddBoolean(kdciBold, true);
  TKDNLogPos p1, p2;
  p1.Assign(Para(0), 2);
  p2.Assign(Para(2), 3);
  Doc->FormatRange(&bold, &p1, &p2);
  auto isBold = [&](int para, Integer cp) { return At(para, cp) && At(para, cp)->GetBold(); };
  EXPECT_FALSE(isBold(0, 1));
  for (auto [para, cp] : {std::pair{0, 2}, {0, 3}, {1, 1}, {1, 3}, {2, 1}, {2, 2}})
    EXPECT_TRUE(isBold(para, cp)) << para << ":" << cp;
  EXPECT_FALSE(isBold(2, 3));
}

TEST_F(CmdContentTest, InsertAtPositionsLinesAndTextBoxes) {
  SetText(u"abc\r\ndef");
  TKDNLogPos at;
  at.Assign(Para(1), 2);
  Doc->Command(kdcInsertAtPos, u"XY", &at);
  EXPECT_EQ(Text(), "abc\r\ndXYef\r\n");
  Caret(0, 2);
  Doc->Command(kdcInsertHorizLineAtCaret);
  EXPECT_EQ(Para(0)->Runs()->FindAbsolute(2, false)->Type_(), acrtGraphic);
  Caret(1, 1);
  Doc->Command(kdcGraphicInsertTextBox);
  ASSERT_TRUE(Para(1)->Graphics() && Para(1)->Graphics()->Count() == 1);
  TKDNGraphicObj *box = Para(1)->Graphics()->Items(0);
  EXPECT_EQ(box->FPosTop, 50);
  EXPECT_DOUBLE_EQ(box->FPosLeft, Doc->SEP()->GetClientWidth() / 2 - box->Width() / 2);
  TKDNLogDocEditor *sub = GetTextboxEditor(box);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Paras()->Count(), 1);
  // A picture inline at the caret, from a file.
  const String file = UTF8ToString(test::DataFile("images/rgba.png").string());
  Caret(0, 1);
  TKDNGraphicObj *pic = Doc->CmdInsert(kdcInsertImageAtCaret, file);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->Type_(), agtPicture);
  EXPECT_EQ(Doc->Pictures()->Count(), 1);
}

TEST_F(CmdContentTest, TableCommandsFromTheCaret) {
  TKDNTable *t = Grid(2, 3, 0, 1);
  Doc->Command(kdcTableInsertRowsBelow);
  EXPECT_EQ(t->Count(), 4);
  EXPECT_EQ(Rows(t), "a0,b0|a1,b1|,|a2,b2");
  Doc->Command(kdcTableInsertColsRight);
  EXPECT_EQ(Rows(t), "a0,,b0|a1,,b1|,,|a2,,b2");
  // The caret went into the new column, which is selected whole.
  EXPECT_EQ(Doc->CaretPos()->Para()->Cell()->Index(), 1);
  for (Integer r = 0; r < 4; ++r) EXPECT_TRUE(t->GetRows(r)->Cells(1)->Selected());
  Doc->ClearSelection();
  InCell(t, 1, 0);
  Doc->Command(kdcTableDeleteCol);
  EXPECT_EQ(Rows(t), "a0,b0|a1,b1|,|a2,b2");
  // Deleting rows from the anchor's row to the caret's.
  t = Grid(1, 5, 0, 1);
  Doc->Selections()->DropAnchor();
  InCell(t, 0, 3);
  Doc->Command(kdcTableDeleteRow);
  EXPECT_EQ(Rows(t), "a0|a4");
  EXPECT_EQ(Doc->CaretPos()->Para()->Cell(), t->GetRows(1)->Cells(0));
  // Deleting the only row deletes the table and leaves the caret in the body.
  t = Grid(1, 1, 0, 0);
  Doc->Command(kdcTableDeleteRow);
  EXPECT_EQ(Doc->Paras()->Count(), 1);
  EXPECT_EQ(Doc->CaretPos()->Para(), Doc->Paras()->Items(0));
}

TEST_F(CmdContentTest, TableSelectionWidthHeightAndCellDelete) {
  TKDNTable *t = Grid(3, 2, 1, 1);
  Doc->Command(kdcTableSelect);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 3; ++c) EXPECT_TRUE(t->GetRows(r)->Cells(c)->Selected()) << r << c;
  Doc->ClearSelection();
  InCell(t, 1, 1);
  Doc->CmdTable(kdcTableRowHeight, 1, 40.0);
  EXPECT_EQ(t->GetRows(1)->AHeight(), 40);
  Doc->CmdTable(kdcTableRowHeight, 7, 40.0);  // no such row: nothing
  Doc->CmdTable(kdcTableColWidth, 0, 100.0);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->Cells(0)->Width(), 100);
  t->SetWidth(300);
  const double width = t->GetRows(0)->Width();
  Doc->CmdTable(kdcTableDeleteColKeepTblSize, t->GetRows(0)->Cells(2));
  EXPECT_EQ(t->GetRows(0)->Count(), 2);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->Width(), width);
  // Selections: the ATableN-th top-level table.
  EXPECT_TRUE(Doc->Selections()->TableSelect(0));
  EXPECT_FALSE(Doc->Selections()->TableSelect(1));
  // A selection from a paragraph into a table selects the rows up to the caret's.
  t = Grid(2, 3, 0, 0);
  Doc->Paras()->Insert(0)->AppendPlainText(u"top");
  Caret(0, 1);
  Doc->Selections()->DropAnchor();
  InCell(t, 0, 1);
  Doc->Selections()->Update();
  EXPECT_TRUE(t->GetRows(0)->Selected() && t->GetRows(1)->Selected());
  EXPECT_FALSE(t->GetRows(2)->Selected());
}

TEST_F(CmdContentTest, GraphicCommandsActOnTheSelectedGraphic) {
  SetText(u"ab");
  const String file = UTF8ToString(test::DataFile("images/rgba.png").string());
  Caret(0, 2);
  auto *pic = dynamic_cast<TKDNGraphicPicture *>(Doc->CmdInsert(kdcInsertImageAtCaret, file));
  ASSERT_NE(pic, nullptr);
  // Nothing selected: nothing changes.
  Doc->Command(kdcGraphicWidth, 10.0);
  EXPECT_NE(pic->Width(), 10);
  Select(0, 2, 3);  // the picture's one position
  Doc->Command(kdcGraphicWidth, 10.0);
  EXPECT_EQ(pic->Width(), 10);
  Doc->CmdGraphic(kdcGraphicCropLeft, 2.5);
  EXPECT_EQ(pic->FCropLeft, 2.5);
  Doc->CmdGraphic(kdcGraphicStrokeColor, Integer(0x123456));
  EXPECT_EQ(pic->FStrokeColor, 0x123456u);
  Doc->CmdGraphic(kdcGraphicWrap, Integer(0x100 | agowBehind));  // the low byte only
  EXPECT_EQ(pic->FWrap, agowBehind);
  Doc->CmdGraphic(kdcGraphicLockAnchor, true);
  EXPECT_TRUE(pic->FLockAnchor);
  Doc->Command(kdcGraphicFlipX);
  EXPECT_TRUE(pic->FFlipX);
  Doc->CmdGraphic(kdcGraphicMove, 5.0, -3.0);
  EXPECT_EQ(pic->FPosLeft, 5);
  EXPECT_EQ(pic->FPosTop, -3);
  Doc->CmdGraphic(kdcGraphicPictContrast, 0.5);  // not carried out
  EXPECT_EQ(pic->FContrast, 0);
}

// A table of more cells than the memory budget holds is refused with the budget's error before
// the document changes, through the command and through the interface; a table within it is made.
TEST_F(CmdContentTest, ATableOfMoreCellsThanTheBudgetHoldsIsRefused) {
  SetText(u"x");
  KDNSetMemoryBudget(int64_t{8} << 20);
  const struct {
    const char *what;
    Integer cols, rows;
    std::function<void(Integer, Integer)> insert;
  } cases[] = {
      {"command, far past", 100000, 100000,
       [this](Integer c, Integer r) { Doc->CmdInsert(kdcInsertTableAtCaret, c, r); }},
      {"command", 300, 300, [this](Integer c, Integer r) { Doc->CmdInsert(kdcInsertTableAtCaret, c, r); }},
      {"interface", 300, 300, [this](Integer c, Integer r) { Doc->AppendTableUI(c, r); }},
  };
  for (const auto &c : cases) {
    EXPECT_THROW(c.insert(c.cols, c.rows), EKDNMemoryBudget) << c.what;
    EXPECT_EQ(Doc->Paras()->Count(), 1) << c.what;
    EXPECT_EQ(Doc->GetPlainText(), u"x") << c.what;
  }
  Doc->CmdInsert(kdcInsertTableAtCaret, 3, 2);
  KDNSetMemoryBudget(0);
  EXPECT_GT(Doc->Paras()->Count(), 1);
}

TEST_F(CmdContentTest, PageSettings) {
  SetText(u"x");
  Doc->CmdSetting(kdcSettingPaperWidth, 600.0);
  Doc->CmdSetting(kdcSettingPageMargLeft, 33.0);
  Doc->CmdSetting(kdcSettingFooterMarg, 12.0);
  EXPECT_EQ(Doc->CmdSettingValFloat(kdcSettingPaperWidth), 600);
  EXPECT_EQ(Doc->CmdSettingValFloat(kdcSettingPageMargLeft), 33);
  EXPECT_EQ(Doc->CmdSettingValFloat(kdcSettingFooterMarg), 12);
  // A page larger than any word processor takes, a margin or header/footer distance that is
  // negative or leaves the text no room is refused, as the page's own setters refuse it, and the
  // value stays as it was.
  for (auto [cmd, value] : {std::pair{kdcSettingPageMargLeft, -10.0}, std::pair{kdcSettingPageMargRight, 590.0},
                            std::pair{kdcSettingPageMargTop, -1.0}, std::pair{kdcSettingPageMargBottom, 1e9},
                            std::pair{kdcSettingPaperWidth, 1e9}, std::pair{kdcSettingPaperHeight, 200000.0},
                            std::pair{kdcSettingHeaderMarg, -3.0}, std::pair{kdcSettingFooterMarg, -3.0},
                            std::pair{kdcSettingFooterMarg, 1e6}}) {
    const double before = Doc->CmdSettingValFloat(cmd);
    EXPECT_THROW(Doc->CmdSetting(cmd, value), Exception) << value;
    EXPECT_EQ(Doc->CmdSettingValFloat(cmd), before);
  }
  EXPECT_EQ(Doc->CmdSettingValFloat(kdcSettingTblShowOutline), 0);
  Doc->CmdSetting(kdcSettingPaperHeight, 400.0);
  Doc->CmdSetting(kdcSettingPageLandscape, true);
  EXPECT_GT(Doc->SEP()->FPageWidth, Doc->SEP()->FPageHeight);
  EXPECT_FALSE(Doc->CmdSettingValBool(kdcSettingPageLandscape));  // landscape is not reported here
  Doc->CmdSetting(kdcSettingTblShowOutline, true);
  EXPECT_TRUE(Doc->CmdSettingValBool(kdcSettingTblShowOutline));
}

TEST_F(CmdContentTest, TrackedChangesAreSteppedAcceptedAndRejected) {
  SetText(u"abc def");
  Doc->Command(kdcRevisionTrackChanges);
  ASSERT_TRUE(Doc->Revision()->TrackChanges());
  Caret(0, 4);
  Doc->Command(kdcInsertAtCaret, u"X");
  Caret(0, 9);
  Doc->Command(kdcInsertAtCaret, u"Y");
  Doc->CmdRevision(kdcRevisionTrackChanges, false);
  EXPECT_EQ(Text(), "abcX defY\r\n");
  // From the start, the next change is selected; accepting it selects what remains.
  Caret(0, 1);
  Doc->Command(kdcSelectRevisionNext);
  ASSERT_TRUE(Doc->Selections()->HasSelection());
  EXPECT_EQ(Doc->Selections()->GetFirstPos()->CharPos(), 4);
  EXPECT_EQ(Doc->Selections()->GetLastPos()->CharPos(), 5);
  Doc->Command(kdcRevisionAccept);
  Doc->Revision()->Collect();
  EXPECT_EQ(Doc->Revision()->Ranges()->Count(), 1);
  Doc->Command(kdcRevisionRejectAll);
  EXPECT_EQ(Text(), "abcX def\r\n");
  EXPECT_FALSE(Doc->Selections()->HasSelection());
  ASSERT_NE(Doc->CaretPos()->Para(), nullptr);
  // Accept all keeps the text and drops the marks.
  Doc->CmdRevision(kdcRevisionTrackChanges, true);
  Caret(0, 1);
  Doc->Command(kdcDelCharRight);
  Doc->Command(kdcRevisionAcceptAll);
  EXPECT_EQ(Text(), "bcX def\r\n");
  Doc->Revision()->Collect();
  EXPECT_EQ(Doc->Revision()->Ranges()->Count(), 0);
}

TEST_F(CmdContentTest, SelectBookmarkSelectsItsRange) {
  SetText(u"one two three");
  Para(0)->InsertBookmark(5, 8, u"mid");
  Caret(0, 1);
  Doc->Command(kdcSelectBookmark, u"mid");
  ASSERT_TRUE(Doc->Selections()->HasSelection());
  EXPECT_EQ(U8(Doc->Selections()->First()->GetPlainText()), "two");
  Doc->ClearSelection();
  Doc->Command(kdcSelectBookmark, u"nothere");
  EXPECT_FALSE(Doc->Selections()->HasSelection());
}

}  // namespace
}  // namespace kdn
