// The editor's programming interface: appends at the end of the body, operations at the caret with
// their events and tracking, bookmarks, notes in document order, the table lookup by caption, the
// format queries over mixed runs, and the importers it reaches.
#include <gtest/gtest.h>

#include "KDNEditTestSupport.h"
#include "TestSupport.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using test::U8;

struct EditAPITest : test::EditFixture {
  // Selects [APos1, APos2) of paragraph APara as the one selection.
  void Select(int APara, Integer APos1, Integer APos2) {
    Caret(APara, APos1);
    Doc->Selections()->DropAnchor();
    Caret(APara, APos2);
    Doc->Selections()->Update();
  }
  std::string CaretAt() {
    TKDNLogPos *c = Doc->CaretPos();
    return c->Para() ? std::to_string(c->Para()->RootIndex()) + ":" + std::to_string(c->CharPos()) : "-";
  }
};

TEST_F(EditAPITest, AppendsBuildTheBodyWithoutMovingTheCaret) {
  Doc->Clear();
  Doc->AppendPlainText(u"first");  // an empty body gets its paragraph first
  ASSERT_EQ(Doc->Paras()->Count(), 1);
  Doc->AppendPara(u"second");
  Doc->AppendFormattedText(u" more");
  TKDNBookmark *mark = Doc->AppendBookmark(u"bm", u"marked");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(Doc->Bookmarks()->Find(u"bm"), mark);
  EXPECT_EQ(Text(), "first\r\nsecond moremarked\r\n");
  // A body ending in a table takes appended text into a new paragraph after it.
  Doc->AppendTableUI(2, 1);
  Doc->AppendPlainText(u"after");
  EXPECT_EQ(Doc->Paras()->Count(), 4);
  EXPECT_EQ(U8(Doc->Paras()->GetParas(3)->GetPlainText()), "after");
}

TEST_F(EditAPITest, ListSwitchesDecideTheListOfAppendedParagraphs) {
  Doc->Clear();
  Doc->BeginBullet();
  TKDNLogPara *bullet = Doc->AppendPara(u"dot");
  Doc->BeginNumbering();
  Doc->ChangeNumberingLevel(1);
  TKDNLogPara *number = Doc->AppendPara(u"one");
  Doc->EndBulletNumbering();
  TKDNLogPara *plain = Doc->AppendPara(u"plain");
  EXPECT_EQ(Doc->Paras()->AutoNumbering(), anstNone);
  ASSERT_TRUE(bullet->PAPX() && bullet->PAPX()->GetNumbering());
  ASSERT_TRUE(number->PAPX() && number->PAPX()->GetNumbering());
  EXPECT_EQ(number->PAPX()->GetNumbering()->FLevel, 1);
  EXPECT_TRUE(!plain->PAPX() || !plain->PAPX()->GetNumbering());
}

TEST_F(EditAPITest, UIAppendsMoveTheCaretToTheEnd) {
  SetText(u"abcdef\r\nxyz");
  Caret(0, 3);
  Doc->AppendTextUI(u"!");
  EXPECT_EQ(Text(), "abcdef\r\nxyz!\r\n");
  EXPECT_EQ(CaretAt(), "1:5");
  Doc->AppendTabUI();
  EXPECT_EQ(CaretAt(), "1:6");
  Doc->AppendParaUI();
  EXPECT_EQ(Doc->Paras()->Count(), 3);
  EXPECT_EQ(CaretAt(), "2:1");
  // An empty body gets a paragraph first.
  Doc->Clear();
  Doc->AppendTextUI(u"new");
  EXPECT_EQ(Text(), "new\r\n");
  EXPECT_EQ(CaretAt(), "0:4");
}

TEST_F(EditAPITest, AppendTableUIPutsTheCaretInTheFirstCell) {
  SetText(u"before");
  TKDNTable *table = Doc->AppendTableUI(3, 2);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Count(), 2);
  EXPECT_EQ(table->GetRows(0)->Count(), 3);
  ASSERT_NE(Doc->CaretPos()->Para(), nullptr);
  EXPECT_EQ(Doc->CaretPos()->Para()->Cell(), table->GetRows(0)->Cells(0));
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 1);
}

TEST_F(EditAPITest, AppendPictureUIStoresOneFileOnce) {
  SetText(u"x");
  const String file = UTF8ToString(test::DataFile("images/rgba.png").string());
  TKDNGraphicPicture *a = Doc->AppendPictureUI(file);
  TKDNGraphicPicture *b = Doc->AppendPictureUI(file);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Doc->Pictures()->Count(), 1);
  EXPECT_EQ(a->Picture(), b->Picture());
  EXPECT_EQ(CaretAt(), "0:4");
}

TEST_F(EditAPITest, InsertTextUIMovesTheCaretFiresTheEventAndTracks) {
  SetText(u"abcdefgh");
  Caret(0, 5);
  Integer eventPos = 0;
  Doc->SetOnInsertText([&](TObject *ASender) {
    auto *pos = dynamic_cast<TKDNLogPos *>(ASender);
    ASSERT_NE(pos, nullptr);
    eventPos = pos->CharPos();
  });
  Doc->SetAuthor(u"Ann");
  Doc->Revision()->SetTrackChanges(true);
  Doc->InsertTextUI(u"XYZ", false);
  EXPECT_EQ(Text(), "abcdXYZefgh\r\n");
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 8);
  EXPECT_EQ(eventPos, 5);
  // Exactly the three new characters are marked inserted by the editor's author.
  TKDNLogPara *p = Para(0);
  for (Integer cp = 1; cp <= 11; ++cp) {
    TKDNCharRun *run = p->Runs()->FindAbsolute(cp, false);
    ASSERT_NE(run, nullptr);
    TKDNRevisionData *rev = run->Revision();
    const bool inserted = rev && rev->FRevType == artInsert;
    EXPECT_EQ(inserted, cp >= 5 && cp <= 7) << cp;
    if (inserted) {
      EXPECT_EQ(U8(rev->FAuthor), "Ann");
    }
  }
  // A selection is replaced.
  Doc->Revision()->SetTrackChanges(false);
  SetText(u"hello world");
  Select(0, 1, 6);
  Doc->InsertTextUI(u"bye", false);
  EXPECT_EQ(Text(), "bye world\r\n");
}

TEST_F(EditAPITest, TextTypedIntoAnEmptyParagraphTakesItsMarksFormatting) {
  SetText(u"abc");
  TKDNLogPara *empty = Doc->AppendPara();
  empty->AddPAPX()->AddCHPX(Doc->Styles()->FMasterCHP.get())->SetBold(true);
  Caret(1, 1);
  Doc->InsertTextUI(u"typed", false);
  ASSERT_EQ(empty->Count(), 1);
  ASSERT_NE(empty->GetItems(0)->CHPX(), nullptr);
  EXPECT_TRUE(empty->GetItems(0)->CHPX()->GetBold());
  // Typing into a paragraph that has text leaves the mark where it is.
  Caret(0, 2);
  Doc->InsertTextUI(u"x", false);
  EXPECT_TRUE(!Para(0)->GetItems(0)->CHPX() || !Para(0)->GetItems(0)->CHPX()->GetBold());
}

TEST_F(EditAPITest, BreaksTabsAndParagraphsAtTheCaret) {
  SetText(u"abcd");
  Caret(0, 3);
  Doc->InsertTabUI();
  EXPECT_EQ(Text(), "ab\tcd\r\n");
  EXPECT_EQ(CaretAt(), "0:4");
  Doc->InsertLineBreakUI();
  EXPECT_EQ(CaretAt(), "0:5");
  EXPECT_EQ(Para(0)->Runs()->FindAbsolute(4, false)->Type_(), acrtBreak);
  // A new paragraph goes before the caret's; the caret does not move with it.
  Doc->InsertParaUI(u"top");
  EXPECT_EQ(Doc->Paras()->Count(), 2);
  EXPECT_EQ(U8(Para(0)->GetPlainText()), "top");
  EXPECT_EQ(CaretAt(), "1:5");
  Doc->InsertPageBreakUI();
  EXPECT_TRUE(Doc->Paras()->GetParas(Doc->Paras()->Count() - 1)->HasPageBreak() ||
              Doc->Paras()->GetParas(1)->HasPageBreak());
}

TEST_F(EditAPITest, BookmarksAtPositionsAndOverASelection) {
  SetText(u"one two three");
  TKDNLogPos at;
  at.Assign(Para(0), 5);
  TKDNBookmark *point = Doc->InsertBookmark(&at, u"pt");
  TKDNBookmark *withText = Doc->InsertBookmark(&at, u"tx", u"NEW ");
  ASSERT_TRUE(point && withText);
  EXPECT_EQ(U8(withText->GetPlainText()), "NEW ");
  EXPECT_EQ(Text(), "one NEW two three\r\n");
  TKDNLogSelection sel;
  sel.FirstPos()->Assign(Para(0), 9);
  sel.LastPos()->Assign(Para(0), 12);
  TKDNBookmark *range = Doc->InsertBookmark(&sel, u"rg");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(U8(range->GetPlainText()), "two");
}

TEST_F(EditAPITest, NotesStayInDocumentOrder) {
  SetText(u"abcdef");
  Caret(0, 4);
  Doc->CmdInsert(kdcInsertFootnote);
  Caret(0, 2);
  Doc->CmdInsert(kdcInsertFootnote);  // before the first one
  TKDNFootnotesList *list = Doc->FootnotesList();
  ASSERT_EQ(list->Count(), 2);
  // The list follows the references, and so do the note paragraphs in the note body.
  TKDNLogParas *notes = Doc->Footnotes()->Paras();
  ASSERT_EQ(notes->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list->Items(i)->Index(), i);
    EXPECT_EQ(list->Items(i)->FNotePara(), notes->Items(i));
  }
  // The references in the text: the first one links the first note and shows its number.
  std::vector<TKDNCharRunFootnote *> refs;
  for (int i = 0; i < Para(0)->Runs()->Count(); ++i)
    if (Para(0)->Runs()->GetItems(i)->Type_() == acrtFootnoteRef)
      refs.push_back(static_cast<TKDNCharRunFootnote *>(Para(0)->Runs()->GetItems(i)));
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0]->Footnote(), list->Items(0));
  EXPECT_EQ(refs[1]->Footnote(), list->Items(1));
  EXPECT_EQ(U8(refs[0]->GetText()), "1");
  EXPECT_EQ(U8(refs[1]->GetText()), "2");
  EXPECT_EQ(Doc->EndnotesList()->Count(), 0);
  // An endnote goes to the endnote list and body only.
  Doc->CmdInsert(kdcInsertEndnote);
  EXPECT_EQ(Doc->EndnotesList()->Count(), 1);
  EXPECT_EQ(Doc->Endnotes()->Paras()->Count(), 1);
  EXPECT_EQ(list->Count(), 2);
  // AppendFootnote returns the empty note paragraph for the caller to fill.
  TKDNLogPara *note = Doc->AppendFootnote();
  ASSERT_NE(note, nullptr);
  note->AppendPlainText(u"the note");
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Items(2)->FNotePara(), note);
}

TEST_F(EditAPITest, FindTableSearchesDepthFirstInDocumentOrder) {
  Doc->Clear();
  TKDNTable *outer = Doc->Paras()->AddTable(2, 2);
  outer->TAPX()->FCaption = u"outer";
  TKDNTable *nested = outer->GetRows(1)->Cells(1)->Paras()->AddTable(1, 1);
  nested->TAPX()->FCaption = u"wanted";
  Doc->AppendPara(u"between");
  TKDNTable *second = Doc->Paras()->AddTable(1, 1);
  second->TAPX()->FCaption = u"wanted";
  EXPECT_EQ(Doc->FindTable(u"wanted"), nested);
  EXPECT_EQ(Doc->FindTable(u"outer"), outer);
  EXPECT_EQ(Doc->FindTable(u"Wanted"), nullptr);  // exact match only
  EXPECT_EQ(Doc->FindTable(u"none"), nullptr);
}

TEST_F(EditAPITest, FormatQueriesOverMixedRuns) {
  SetText(u"bold plain");
  TKDNCHPX bold(Doc->MasterCHP());
  bold.AddBoolean(kdciBold, true);
  bold.AddFloat(kdciSize, 14);
  Para(0)->FormatRange(&bold, 1, 4);
  bool isBold = false;
  Select(0, 1, 8);
  EXPECT_FALSE(Doc->CmdFormatValue(kdcFormatBold, isBold));
  EXPECT_TRUE(isBold);  // the first run's value
  Select(0, 1, 3);
  isBold = false;
  EXPECT_TRUE(Doc->CmdFormatValue(kdcFormatBold, isBold));
  EXPECT_TRUE(isBold);
  double size = 0;
  EXPECT_TRUE(Doc->CmdFormatValue(kdcFormatFontSize, size));
  EXPECT_EQ(size, 14);
  Select(0, 3, 9);
  EXPECT_FALSE(Doc->CmdFormatValue(kdcFormatFontSize, size));
  EXPECT_EQ(size, 14);
  // Underline is answered by the integer overload: the Boolean one leaves the value alone.
  bool untouched = true;
  EXPECT_TRUE(Doc->CmdFormatValue(kdcFormatUnderline, untouched));
  EXPECT_TRUE(untouched);
  String name = u"junk";
  EXPECT_TRUE(Doc->CmdFormatValue(kdcFormatBold, name));
  EXPECT_TRUE(name.empty());
  // Without a selection the caret's format answers.
  Doc->ClearSelection();
  Caret(0, 2);
  isBold = false;
  EXPECT_TRUE(Doc->CmdFormatValue(kdcFormatBold, isBold));
  EXPECT_TRUE(isBold);
  EXPECT_EQ(Doc->IterateCRData()->FVFloat, 14);
}

// An importer that records how the editor called it.
struct FakeImporter : TKDNImportDoc {
  static inline TKDNLogParas *Target = nullptr;
  static inline int Appends = -1;
  explicit FakeImporter(TKDNLogDocEditor *AEditor) : TKDNImportDoc(AEditor) {}
  void LoadFromFile(const String &) override {}
  void LoadFromFile(const String &, TKDNLogParas *) override {}
  void LoadFromStream(TStream *, bool) override {}
  void LoadFromStream(TStream *, TKDNLogParas *AParas, bool AAppend) override {
    Target = AParas;
    Appends = AAppend;
    AParas->AppendPara(u"imported");
  }
};

TEST_F(EditAPITest, RichTextAndHTMLGoThroughTheRegisteredReaders) {
  SetText(u"x");
  TMemoryStream stream;
  EXPECT_EQ(test::ThrownMessage([&] { Doc->AppendRichText(&stream); }), "No reader for RTF is available");
  EXPECT_EQ(test::ThrownMessage([&] { Doc->AppendHTMLText(&stream); }), "No reader for HTML is available");
  KDNRegisterImporter(aftRTF, [](TKDNLogDocEditor *AEditor) { return std::make_unique<FakeImporter>(AEditor); });
  KDNRegisterImporter(aftHTML, [](TKDNLogDocEditor *AEditor) { return std::make_unique<FakeImporter>(AEditor); });
  Doc->AppendRichText(&stream);
  EXPECT_EQ(FakeImporter::Target, Doc->Paras());
  EXPECT_EQ(FakeImporter::Appends, 0);
  Doc->AppendHTMLText(&stream);
  EXPECT_EQ(FakeImporter::Appends, 1);
  EXPECT_EQ(Text(), "x\r\nimported\r\nimported\r\n");
  KDNRegisterImporter(aftRTF, nullptr);
  KDNRegisterImporter(aftHTML, nullptr);
  // A file that cannot be opened raises the file-stream error before any reader runs.
  EXPECT_NE(test::ThrownMessage([&] { Doc->AppendRichText(String(u"/nonexistent/x.rtf")); }), "no exception");
  // Plain text needs no registration.
  EXPECT_NE(KDNCreateImporter(aftTXT, Doc.get()), nullptr);
}

}  // namespace
}  // namespace kdn
