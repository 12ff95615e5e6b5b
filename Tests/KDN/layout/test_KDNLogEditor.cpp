// The document object: a new document's defaults, plain and file text, dirty and repaint flags
// across sub-documents, header and footer slots, text-box sub-editors, clearing, copying, the
// watermark, the field update and the teardown order.
#include <gtest/gtest.h>

#include <memory>

#include "PaperHook.h"
#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Environment.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using test::NoPaper;
using test::Shape;
using test::TPaperHook;
using test::U8;

bool LetterPaper(double &AWidth, double &AHeight) {
  AWidth = 215.9;
  AHeight = 279.4;
  return true;
}

// Member order matters: the paper hook and the error manager are built before Doc, which is given
// the manager's address, and C++ destroys members in reverse, so Doc goes first. Doc sits in a
// unique_ptr rather than being a plain member.
struct EditorTest : ::testing::Test {
  TPaperHook Paper;
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);

  TKDNLogParas *Body() { return Doc->Paras(); }
};

// Both ways of giving no answer, no hook at all and a hook that declines, must fall back to 210 x
// 297 mm: 210 / 25.4 * 72 = 595.28 points and 297 / 25.4 * 72 = 841.89.
TEST_F(EditorTest, DefaultPageIsA4WhenThePaperHookAnswersNothing) {
  for (TKDNPrinterPaperSizeFunc hook : {static_cast<TKDNPrinterPaperSizeFunc>(nullptr), &NoPaper}) {
    // The hook has to be in place before the document is built, because a new document takes its
    // page size from it. The fixture's Doc is therefore no use here and each case builds its own.
    TPaperHook paper(hook);
    TKDNLogDocEditor doc(aldtMain, &Errors, nullptr);
    TKDNSEP *sep = doc.SEP();
    EXPECT_DOUBLE_EQ(sep->GetPageWidth(), 595.2755905511812);
    EXPECT_DOUBLE_EQ(sep->GetPageHeight(), 841.8897637795276);
    EXPECT_FALSE(sep->GetLandscape());
    // 70.866 points is 25 mm, and the header and footer distances of 35.433 are half of that, 12.5
    // mm. The tolerance is there because the expected values are rounded to three decimals.
    for (double m : {sep->GetMargLeft(), sep->GetMargTop(), sep->GetMargRight(), sep->GetMargBottom()})
      EXPECT_NEAR(m, 70.866, 0.001);
    EXPECT_NEAR(sep->GetMargHeader(), 35.433, 0.001);
    EXPECT_NEAR(sep->GetMargFooter(), 35.433, 0.001);
  }
  TPaperHook letter(LetterPaper);
  TKDNLogDocEditor doc(aldtMain, &Errors, nullptr);
  EXPECT_DOUBLE_EQ(doc.SEP()->GetPageWidth(), 612.0);
  EXPECT_DOUBLE_EQ(doc.SEP()->GetPageHeight(), 792.0);
}

// The pointer comparisons are the point: a sub-document has to hold the very same stores as its
// parent, not equal copies, or a style, picture or bookmark added through one would be unknown to
// the other.
TEST_F(EditorTest, NewMainDocumentHoldsItsPartsAndSubDocumentsShareStores) {
  EXPECT_EQ(Doc->Type_(), aldtMain);
  EXPECT_TRUE(Doc->IsEmpty());
  EXPECT_TRUE(Doc->Repaint());
  ASSERT_NE(Doc->Headers(), nullptr);
  ASSERT_NE(Doc->Footers(), nullptr);
  ASSERT_NE(Doc->TextBoxes(), nullptr);
  ASSERT_NE(Doc->Footnotes(), nullptr);
  EXPECT_EQ(Doc->Footnotes()->Type_(), aldtFootnotes);
  EXPECT_EQ(Doc->Endnotes()->Type_(), aldtEndnotes);
  EXPECT_NE(Doc->DocumentProps(), nullptr);
  // The paragraph manager works with the document's own properties object, so a change to DOP
  // reaches the layout settings without being copied over.
  EXPECT_EQ(Doc->ParaManager()->FDOP, Doc->DOP());
  EXPECT_EQ(Doc->MasterCHP(), Doc->Styles()->FMasterCHP.get());
  EXPECT_DOUBLE_EQ(Doc->Width(), Doc->SEP()->GetClientWidth());

  TKDNLogDocEditor *header = Doc->Headers()->AddDefault();
  EXPECT_EQ(header->ParentDoc(), Doc.get());
  EXPECT_EQ(header->Styles(), Doc->Styles());
  EXPECT_EQ(header->Pictures(), Doc->Pictures());
  EXPECT_EQ(header->Bookmarks(), Doc->Bookmarks());
  EXPECT_EQ(header->SEP(), Doc->SEP());
  EXPECT_EQ(header->ParaManager(), Doc->ParaManager());
  // Sub-documents do not nest: a header has no headers or text boxes of its own, so code that
  // walks these parts must expect null here.
  EXPECT_EQ(header->Headers(), nullptr);
  EXPECT_EQ(header->TextBoxes(), nullptr);
  // Adding through the header and finding through the main document proves the sharing in use,
  // beyond the equal pointers.
  header->Styles()->AddPara(u"Shared");
  EXPECT_NE(Doc->Styles()->FindByName(u"Shared", astPara), nullptr);
}

TEST_F(EditorTest, FileTextInAndOut) {
  // The line end splits the text into two paragraphs and the tab becomes a run of its own, so the
  // first paragraph holds three runs: "a", the tab and "b".
  Doc->SetFileText(u"a\tb\r\nc");
  ASSERT_EQ(Body()->Count(), 2);
  EXPECT_EQ(Shape(Body()), "a\tb | c");
  TKDNLogPara *first = Body()->GetParas(0);
  ASSERT_EQ(first->Count(), 3);
  EXPECT_EQ(first->GetItems(1)->Type_(), acrtTab);
  // Writing ends every paragraph with CR LF, the last one too, so the text comes back one line end
  // longer than it went in.
  EXPECT_EQ(U8(Doc->FileText()), "a\tb\r\nc\r\n");

  // Control characters other than tab and line ends are dropped without splitting the paragraph:
  // \x01 and \x1F vanish and "xyz" stays on one line.
  Doc->SetFileText(u"x\x01y\x1Fz");
  EXPECT_EQ(U8(Doc->FileText()), "xyz\r\n");

  // Empty text still leaves one paragraph with one empty text run, so callers can rely on a first
  // paragraph and a first run. That paragraph is written as a bare line end.
  Doc->SetFileText(String());
  ASSERT_EQ(Body()->Count(), 1);
  ASSERT_EQ(Body()->GetParas(0)->Count(), 1);
  EXPECT_EQ(Body()->GetParas(0)->GetItems(0)->Type_(), acrtText);
  EXPECT_EQ(U8(Doc->FileText()), "\r\n");

  // The new paragraphs go behind the empty one left by the step above, which is why item 0 is
  // deleted before the text is compared.
  test::AddParas(Body(), {u"a", u"b"});
  Body()->Delete(0);
  EXPECT_EQ(U8(Doc->FileText()), "a\r\nb\r\n");
}

TEST_F(EditorTest, FileTextOfABodyWithATable) {
  test::AddParas(Body(), {u"before"});
  test::AddTable(Body(), 1, 2, u"T");
  test::AddParas(Body(), {u"after"});
  // Item 1 is the table, between the two paragraphs. Its own file text is taken as it is and
  // followed by one line end, just as a paragraph would be.
  EXPECT_EQ(U8(Doc->FileText()), "before\r\n" + U8(Body()->GetItems(1)->GetFileText()) + "\r\nafter\r\n");
}

TEST_F(EditorTest, FileTextAnsiGoesThroughTheSystemCodePage) {
  Doc->SetFileTextAnsi("caf\xE9");
  EXPECT_EQ(U8(Doc->FileText()), "caf\xC3\xA9\r\n");
  EXPECT_EQ(Doc->FileTextAnsi(), "caf\xE9\r\n");
  // The same call gives other letters under another code page: bytes E4 E0 are Cyrillic in 1251
  // and come out as U+0434 U+0430. The setting lies outside the fixture, so it is put back to 0 at
  // the end to keep it from reaching later tests.
  SetSystemCodePage(1251);
  Doc->SetFileTextAnsi("\xE4\xE0");
  EXPECT_EQ(U8(Doc->FileText()), "\xD0\xB4\xD0\xB0\r\n");
  SetSystemCodePage(0);
}

// Unlike file text, plain text puts line ends between paragraphs and adds one after the last
// paragraph only when that paragraph's pilcrow is set.
TEST_F(EditorTest, PlainText) {
  Doc->SetPlainText(u"one");
  EXPECT_EQ(U8(Doc->PlainText()), "one");
  test::AddParas(Body(), {u"two"});
  EXPECT_EQ(U8(Doc->PlainText()), "one\r\ntwo");
  Body()->Last()->SetPilcrow(true);
  EXPECT_EQ(U8(Doc->PlainText()), "one\r\ntwo\r\n");
}

// A body holding a table gives the table's text by its rows and cells (it threw: a table has no
// plain text of its own).
TEST_F(EditorTest, PlainTextOfABodyWithATable) {
  Doc->SetPlainText(u"before");
  test::AddTable(Body(), 2, 2, u"T");
  test::AddParas(Body(), {u"after"});
  const std::string text = U8(Doc->PlainText());
  // "before" and its line end take 8 characters, and "\r\nafter" takes 7. The search for cell text
  // starts at 8, so a match has to lie behind the first paragraph.
  EXPECT_EQ(text.substr(0, 8), "before\r\n");
  EXPECT_EQ(text.substr(text.size() - 7), "\r\nafter");
  for (const char *cell : {"T", "\t"}) EXPECT_NE(text.find(cell, 8), std::string::npos) << cell;
}

TEST_F(EditorTest, DirtyAndRepaintPassUpFromSubDocuments) {
  TKDNLogDocEditor *header = Doc->Headers()->AddDefault();
  TKDNLogDocEditor *footer = Doc->Footers()->AddFirst();
  TKDNLogDocEditor *box = Doc->AddTextBox(nullptr, nullptr);
  // The header and footer are cleared one by one because clearing the main document does not reach
  // them. With every flag down, the next change can come from the header alone.
  Doc->SetDirty(false);
  header->SetDirty(false);
  footer->SetDirty(false);
  header->SetDirty(true);
  EXPECT_TRUE(Doc->Dirty());

  // Writing the field directly skips the setter, so nothing passes up and the flag sits in the
  // text box alone. Clearing the main document must then clear the box as well, unlike headers and
  // footers.
  box->FDirty = true;
  Doc->SetDirty(false);
  EXPECT_FALSE(box->Dirty());
  EXPECT_TRUE(header->Dirty());  // headers and footers keep theirs

  // Typing into a header marks the whole document dirty.
  Doc->SetDirty(false);
  // The header's own flag is still set from before, so the change has to travel up even when the
  // sub-document was already dirty. Passing up only on a switch from clean to dirty would fail
  // here.
  header->Paras()->First()->InsertText(u"x", 1);
  EXPECT_TRUE(Doc->Dirty());
  Doc->SetDirty(false);
  test::AddParas(Body(), {u"body"});
  EXPECT_TRUE(Doc->Dirty());

  Doc->SetRepaint(false);
  footer->SetRepaint(true);
  EXPECT_TRUE(Doc->Repaint());
  Doc->SetRepaint(false);
  footer->SetRepaint(false);
  EXPECT_FALSE(Doc->Repaint());
}

// The slots carry fixed SubDocType numbers: 1 for default, 2 for first and 3 for even. A new slot
// starts with one empty paragraph, so its First() paragraph can be used at once.
TEST_F(EditorTest, HeaderAndFooterSlots) {
  TKDNHeadersFooters *footers = Doc->Footers();
  EXPECT_EQ(footers->First(), nullptr);
  TKDNLogDocEditor *first = footers->AddFirst();
  EXPECT_EQ(first->Type_(), aldtFooter);
  EXPECT_EQ(first->SubDocType(), 2);
  ASSERT_EQ(first->Paras()->Count(), 1);
  EXPECT_EQ(U8(first->Paras()->First()->GetPlainText()), "");
  // Adding to a filled slot returns the sub-document already there, so a repeated call neither
  // replaces it nor loses its text.
  EXPECT_EQ(footers->AddFirst(), first);
  EXPECT_EQ(footers->AddDefault()->SubDocType(), 1);
  EXPECT_EQ(footers->AddEven()->SubDocType(), 3);
  EXPECT_EQ(Doc->Headers()->AddDefault()->Type_(), aldtHeader);
  footers->DeleteFirst();
  EXPECT_EQ(footers->First(), nullptr);
  // A nonzero height is stored first so that the last check shows Clear resetting the cached
  // height along with the slots.
  footers->SetPixHeightDef(12);
  footers->Clear();
  EXPECT_EQ(footers->Default_(), nullptr);
  EXPECT_EQ(footers->Even(), nullptr);
  EXPECT_EQ(footers->PixHeightDef(), 0);
}

// The source fills default and even but not first. The target's first header must survive as the
// same object with its text, so Assign merges slot by slot instead of clearing the set beforehand.
TEST_F(EditorTest, AssignOfHeaderSetsCopiesOnlyTheSlotsTheSourceHas) {
  TKDNErrorManager otherErrors;
  TKDNLogDocEditor other(aldtMain, &otherErrors, nullptr);
  other.Headers()->AddDefault()->SetFileText(u"default");
  other.Headers()->AddEven()->SetFileText(u"even");
  TKDNLogDocEditor *ownFirst = Doc->Headers()->AddFirst();
  ownFirst->SetFileText(u"mine");
  Doc->Headers()->Assign(other.Headers());
  ASSERT_NE(Doc->Headers()->Default_(), nullptr);
  ASSERT_NE(Doc->Headers()->Even(), nullptr);
  EXPECT_EQ(U8(Doc->Headers()->Default_()->FileText()), "default\r\n");
  EXPECT_EQ(U8(Doc->Headers()->Even()->FileText()), "even\r\n");
  EXPECT_EQ(Doc->Headers()->First(), ownFirst);
  EXPECT_EQ(U8(ownFirst->FileText()), "mine\r\n");
  // The copies live in this document.
  EXPECT_EQ(Doc->Headers()->Default_()->ParentDoc(), Doc.get());
  EXPECT_EQ(Doc->Headers()->Default_()->Styles(), Doc->Styles());
}

// A header shares its parent's SEP object, so copying page setup into a header would resize the
// whole target document. Both routes are tried: through the header set and by a direct Assign.
TEST_F(EditorTest, AssignIntoASubDocumentKeepsTheParentsPageSetup) {
  // This hook comes after the fixture built Doc, so Doc keeps its earlier page while the source is
  // Letter, 612 points wide, with a left margin of 10. The two can be told apart in each check.
  TPaperHook letter(LetterPaper);
  TKDNErrorManager otherErrors;
  TKDNLogDocEditor other(aldtMain, &otherErrors, nullptr);
  other.SEP()->FMargLeft = 10;
  other.Headers()->AddDefault()->SetFileText(u"copied");
  const double width = Doc->SEP()->GetPageWidth();
  Doc->Headers()->Assign(other.Headers());
  EXPECT_DOUBLE_EQ(Doc->SEP()->GetPageWidth(), width);
  EXPECT_NEAR(Doc->SEP()->GetMargLeft(), 70.866, 0.001);
  TKDNLogDocEditor *header = Doc->Headers()->Default_();
  header->Assign(&other, true);
  EXPECT_DOUBLE_EQ(Doc->SEP()->GetPageWidth(), width);
  // A main document does take the page setup.
  Doc->Assign(&other, true);
  EXPECT_DOUBLE_EQ(Doc->SEP()->GetPageWidth(), 612.0);
  EXPECT_DOUBLE_EQ(Doc->SEP()->GetMargLeft(), 10);
}

// Clearing a sub-document may empty its paragraphs but not the stores, since those belong to the
// parent as well and the body still refers to them.
TEST_F(EditorTest, ClearOfASubDocumentLeavesTheSharedStores) {
  Doc->Styles()->AddPara(u"Keep");
  test::AddParas(Body(), {u"body"});
  Body()->First()->AppendBookmark(u"mark");
  // The link adds its own text to the paragraph, which is why the body later reads "bodylink".
  Body()->First()->AppendHyperlink(u"http://example.org", u"link");
  const int pictures = Doc->Pictures()->Count();
  TKDNLogDocEditor *header = Doc->Headers()->AddDefault();
  header->SetFileText(u"head");
  header->Clear();
  EXPECT_TRUE(header->IsEmpty());
  EXPECT_NE(Doc->Styles()->FindByName(u"Keep", astPara), nullptr);
  EXPECT_NE(Doc->Bookmarks()->Find(u"mark"), nullptr);
  EXPECT_EQ(Doc->Hyperlinks()->Count(), 1);
  EXPECT_EQ(Doc->Pictures()->Count(), pictures);
  EXPECT_EQ(U8(Body()->First()->GetPlainText()), "bodylink");
  // Footnotes are held apart from the header sets, so the rule is checked for them too.
  Doc->Footnotes()->SetFileText(u"note");
  Doc->Footnotes()->Clear();
  EXPECT_NE(Doc->Styles()->FindByName(u"Keep", astPara), nullptr);
}

TEST_F(EditorTest, ClearOfTheMainDocumentEmptiesEverything) {
  Doc->Styles()->AddPara(u"Gone");
  test::AddParas(Body(), {u"body"});
  Doc->Headers()->AddDefault()->SetFileText(u"h");
  Doc->AddTextBox(nullptr, nullptr);
  Doc->Footnotes()->SetFileText(u"note");
  Doc->DocumentProps()->FTitle = u"Title";
  Doc->Clear();
  EXPECT_TRUE(Doc->IsEmpty());
  EXPECT_EQ(Doc->Styles()->FindByName(u"Gone", astPara), nullptr);
  EXPECT_EQ(Doc->Headers()->Default_(), nullptr);
  EXPECT_EQ(Doc->TextBoxes()->Count(), 0);
  EXPECT_TRUE(Doc->Footnotes()->IsEmpty());
  EXPECT_EQ(U8(Doc->DocumentProps()->FTitle), "");
  // With no paragraph left, the caret has nothing to stand on and must report itself invalid
  // instead of keeping a pointer to a freed paragraph.
  EXPECT_FALSE(Doc->CaretPos()->Valid());
}

TEST_F(EditorTest, ClearBeforeTheStoresWhenSubDocumentsHoldPictures) {
  // A header's picture uses the shared store; clearing the main document must not free the
  // picture under the header's run (ASan would report it).
  TKDNLogDocEditor *header = Doc->Headers()->AddDefault();
  TKDNPicture *picture = Doc->Pictures()->AddPicture(UTF8ToString(test::DataFile("images/bmp24.bmp").string()));
  ASSERT_NE(picture, nullptr);
  // The run refers to the picture already in the store, so the count stays at 1 after this.
  ASSERT_NE(header->Paras()->First()->AppendPicture(picture), nullptr);
  EXPECT_EQ(Doc->Pictures()->Count(), 1);
  Doc->Clear();
  EXPECT_EQ(Doc->Pictures()->Count(), 0);
}

TEST_F(EditorTest, TextBoxSubEditors) {
  test::AddParas(Body(), {u"anchor"});
  // One call makes both halves, the shape in the paragraph and the sub-editor in the document's
  // list. The checks follow the links between them: editor to text box, editor to anchoring
  // paragraph, and shape back to editor.
  TKDNGraphicShape *shape = Body()->First()->AddTextBox();
  ASSERT_EQ(Doc->TextBoxes()->Count(), 1);
  TKDNLogDocEditor *box = Doc->TextBoxes()->GetItems(0);
  EXPECT_EQ(box->Type_(), aldtTextBox);
  EXPECT_EQ(box->TextBox(), shape->TextBox());
  EXPECT_EQ(box->OwnerPara(), Body()->First());
  EXPECT_EQ(GetTextboxEditor(shape), box);
  EXPECT_EQ(box->ParentDoc(), Doc.get());

  // Copying the anchoring paragraph copies the box's text into a new sub-editor.
  box->SetFileText(u"inside");
  // The new paragraph goes at the end, so First() is still the anchor whichever operand is
  // evaluated first. The copy must bring an editor of its own, or two shapes would share one text.
  Body()->AppendPara()->Assign(Body()->First(), true);
  ASSERT_EQ(Doc->TextBoxes()->Count(), 2);
  EXPECT_EQ(U8(Doc->TextBoxes()->GetItems(1)->FileText()), "inside\r\n");

  TKDNLogDocEditor *header = Doc->Headers()->AddDefault();
  // A try block rather than EXPECT_THROW, so that the message can be checked too. The call through
  // the paragraph below must refuse in the same way.
  try {
    header->AddTextBox(nullptr, nullptr);
    FAIL() << "a header took a text box";
  } catch (const Exception &e) {
    EXPECT_EQ(U8(e.Message()), "Document can not have sub docs");
  }
  EXPECT_THROW(header->Paras()->First()->AppendTextBox(), Exception);

  Doc->TextBoxes()->Delete(Doc->TextBoxes()->GetItems(1));
  EXPECT_EQ(Doc->TextBoxes()->Count(), 1);
  // It names Doc as its parent but was built directly, so it is not in the list. It also lives on
  // the stack, so a Delete that freed it without looking it up would corrupt memory.
  TKDNLogDocEditor stranger(aldtTextBox, &Errors, Doc.get());
  Doc->TextBoxes()->Delete(&stranger);  // not listed: nothing happens
  EXPECT_EQ(Doc->TextBoxes()->Count(), 1);
}

// Two separate refusals: a graphic that is no shape at all, and a shape that has no text box. Each
// has its own message.
TEST_F(EditorTest, GetTextboxEditorRefusesOtherGraphics) {
  TKDNGraphicPicture picture(nullptr);
  TKDNGraphicShape plain(nullptr);
  const std::pair<TKDNGraphicObj *, const char *> cases[] = {{&picture, "Graphic is not Shape"},
                                                             {&plain, "Shape has no Text Box"}};
  for (const auto &[graphic, message] : cases) {
    try {
      GetTextboxEditor(graphic);
      ADD_FAILURE() << message;
    } catch (const Exception &e) {
      EXPECT_EQ(U8(e.Message()), message);
    }
  }
}

TEST_F(EditorTest, AuthorFromTheUserService) {
  struct Case {
    std::vector<std::pair<String, String>> Vars;
    const char *Author;
  };
  // The order is USERNAME, then USER, then LOGNAME, then an empty author. The first two cases
  // define two variables each, so they show which one wins.
  const Case cases[] = {
      {{{u"USERNAME", u"win"}, {u"USER", u"unix"}}, "win"},
      {{{u"USER", u"unix"}, {u"LOGNAME", u"log"}}, "unix"},
      {{{u"LOGNAME", u"log"}}, "log"},
      {{}, ""},
  };
  for (const Case &c : cases) {
    // The lookup captures the current case by reference, so it is valid only within this round.
    // The next round replaces it, and the reset after the loop removes the last one before the
    // cases go out of scope.
    SetEnvironmentLookup([&](const String &AName, String &AValue) {
      for (const auto &[name, value] : c.Vars)
        if (name == AName) {
          AValue = value;
          return true;
        }
      return false;
    });
    // Built after the lookup is installed, so the author comes from this case. The revision check
    // shows that tracked changes are signed with the same name.
    TKDNLogDocEditor doc(aldtMain, &Errors, nullptr);
    EXPECT_EQ(U8(doc.Author()), c.Author);
    EXPECT_EQ(U8(doc.MakeRevision(artInsert)->FAuthor), c.Author);
  }
  ResetEnvironmentLookup();
}

// The property objects are given nothing but the master properties, so the record must reach them
// through those. The second round runs after Clear and checks that both this connection and the
// author survive it.
TEST_F(EditorTest, TrackedFormatChangesGetRecordsAlsoAfterClear) {
  Doc->SetAuthor(u"Ann");
  for (int round = 0; round < 2; ++round) {
    Doc->Revision()->SetTrackChanges(true);
    TKDNCHPX chpx(Doc->MasterCHP());
    ASSERT_NE(chpx.GetRevision(), nullptr) << "round " << round;
    EXPECT_EQ(U8(chpx.GetRevision()->FAuthor), "Ann");
    Doc->Revision()->SetTrackChanges(false);
    TKDNCHPX untracked(Doc->MasterCHP());
    EXPECT_EQ(untracked.GetRevision(), nullptr);
    Doc->Clear();
  }
  // A header deleted again leaves no handler of its own behind.
  Doc->Headers()->AddDefault();
  // The header shared these masters while it lived. If its removal left a handler behind, building
  // the next property object would call into a freed document.
  Doc->Headers()->DeleteDefault();
  Doc->Revision()->SetTrackChanges(true);
  TKDNPAPX papx(Doc->MasterPAP());
  EXPECT_NE(papx.GetRevision(), nullptr);
}

TEST_F(EditorTest, WatermarkIsOneShape) {
  EXPECT_EQ(U8(Doc->GetWatermark()), "");
  Doc->SetWatermark(u"DRAFT");
  EXPECT_EQ(U8(Doc->GetWatermark()), "DRAFT");
  Doc->SetWatermark(u"FINAL");
  EXPECT_EQ(U8(Doc->GetWatermark()), "FINAL");
  // Reading the text back would look right even with the old shape still in place, so the shapes
  // flagged as watermarks are counted through the whole body.
  int watermarks = 0;
  for (int i = 0; i < Body()->Count(); ++i) {
    TKDNLogPara *para = Body()->GetParas(i);
    // A paragraph without graphics has no list at all, so null is skipped before counting.
    if (!para->Graphics()) continue;
    for (int g = 0; g < para->Graphics()->Count(); ++g)
      if (auto *s = dynamic_cast<TKDNGraphicShape *>(para->Graphics()->GetItems(g)); s && s->FIsWatermark) ++watermarks;
  }
  EXPECT_EQ(watermarks, 1);
}

TEST_F(EditorTest, UpdateFieldsChangesOnlyDateFieldsAtAnyDepth) {
  // A fixed clock makes the expected text stable: the whole part is the day and 0.5 is noon. It is
  // set back at the end because it would otherwise stay in force for later tests.
  SetClock([] { return EncodeDate(2024, 2, 29) + 0.5; });
  test::AddParas(Body(), {u"top"});
  TKDNTable *outer = test::AddNestedTable3(Body());
  // Index 1 because each cell holds a paragraph before its nested table. The field ends up three
  // tables deep, so the update has to go down through cells as well as along the body.
  TKDNTable *b = outer->GetRows(0)->GetCells(0)->Paras()->GetTables(1);
  TKDNTable *c = b->GetRows(0)->GetCells(0)->Paras()->GetTables(1);
  TKDNLogPara *deep = c->GetRows(1)->GetCells(1)->Paras()->First();
  // release() hands the field over to the run list, and nothing in this test frees it.
  TKDNCharRunSimpleField *date =
      deep->Runs()->AddSimpleField(nullptr, std::make_unique<TKDNSimpleField>(u"DATE", asftDate).release(), true);
  date->SetText(u"old date");
  TKDNCharRunSimpleField *page = Body()->First()->Runs()->AddSimpleField(
      nullptr, std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release(), true);
  page->SetText(u"7");
  Doc->UpdateFields();
  EXPECT_EQ(U8(date->GetText()), "2/29/2024");
  EXPECT_EQ(U8(page->GetText()), "7");
  // The cell's own text "C11" stays in front and the date "2/29/2024" follows it directly.
  EXPECT_EQ(U8(deep->GetPlainText()), "C112/29/2024");
  ResetClock();
}

TEST_F(EditorTest, AssignAndAppendCopyBodyAndBookmarks) {
  TKDNErrorManager otherErrors;
  TKDNLogDocEditor other(aldtMain, &otherErrors, nullptr);
  other.Styles()->AddPara(u"FromOther");
  test::AddParas(other.Paras(), {u"one", u"two"});
  // Positions count from 1 and the end is exclusive, so 1 to 3 on "two" covers "tw", the text read
  // back at the end.
  other.Paras()->GetParas(1)->InsertBookmark(1, 3, u"bm");
  ASSERT_NE(other.Bookmarks()->Find(u"bm"), nullptr);

  test::AddParas(Body(), {u"own"});
  Doc->Append(&other);
  EXPECT_EQ(Shape(Body()), "own | one | two");
  EXPECT_NE(Doc->Styles()->FindByName(u"FromOther", astPara), nullptr);
  TKDNBookmark *bm = Doc->Bookmarks()->Find(u"bm");
  ASSERT_NE(bm, nullptr);
  auto *range = dynamic_cast<TKDNFieldSelectionImpl *>(bm->Selection());
  ASSERT_NE(range, nullptr);
  // The source's paragraph 1 lands at index 2 behind "own", so the bookmark must be tied to the
  // copy and neither to the source paragraph nor to the old index.
  EXPECT_EQ(range->FFirstPara, Body()->GetParas(2));

  // Assign replaces a body that held items: the bookmark still lands on the copied paragraph.
  TKDNLogDocEditor target(aldtMain, &Errors, nullptr);
  test::AddParas(target.Paras(), {u"x", u"y", u"z"});
  target.Assign(&other, true);
  EXPECT_EQ(Shape(target.Paras()), "one | two");
  TKDNBookmark *copied = target.Bookmarks()->Find(u"bm");
  ASSERT_NE(copied, nullptr);
  auto *copiedRange = dynamic_cast<TKDNFieldSelectionImpl *>(copied->Selection());
  ASSERT_NE(copiedRange, nullptr);
  EXPECT_EQ(copiedRange->FFirstPara, target.Paras()->GetParas(1));
  EXPECT_EQ(U8(copied->GetPlainText()), "tw");
  // Exactly one bookmark: copying the paragraphs and copying the bookmark store must not both
  // leave an entry for the same range.
  EXPECT_EQ(target.Bookmarks()->Count(), 1);
}

TEST_F(EditorTest, NewDocSetEmptyAndEndUpdate) {
  // NewDoc and SetEmpty both leave one paragraph and differ in the caret: NewDoc places it in that
  // paragraph, SetEmpty leaves it invalid.
  Doc->NewDoc();
  ASSERT_EQ(Body()->Count(), 1);
  EXPECT_EQ(Doc->CaretPos()->Para(), Body()->First());
  Doc->SetEmpty();
  ASSERT_EQ(Body()->Count(), 1);
  EXPECT_FALSE(Doc->CaretPos()->Valid());

  Doc->BeginUpdate();
  test::AddParas(Body(), {u"abc"});
  // Cleared inside the update, so the dirty flag checked next can only come from EndUpdate, which
  // also puts the formerly invalid caret at the start of the body.
  Doc->SetDirty(false);
  Doc->EndUpdate();
  EXPECT_TRUE(Doc->Dirty());
  EXPECT_EQ(Doc->CaretPos()->Para(), Body()->First());
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 1);
  // The first paragraph is the empty one from SetEmpty, so a single step right already leaves it
  // for the next.
  Doc->Command(kdcMoveCharRight);  // the engine carries out caret moves: on into "abc"
  EXPECT_EQ(Doc->CaretPos()->Para(), Body()->Last());
}

TEST_F(EditorTest, ObserverEndsWhenABoundaryRunChanges) {
  test::AddParas(Body(), {u"abc"});
  TKDNLogPara *para = Body()->First();
  TKDNCharRun *run = para->GetItems(0);
  Doc->Observers()->Add(para, para, run, run);
  ASSERT_EQ(Doc->Observers()->Count(), 1);
  // Both calls pass a default-made change, so the run argument alone decides: null leaves the
  // observer in place, and its boundary run ends it.
  Doc->ParaChange(Body()->First(), nullptr, TKDNCharRunChange{});
  EXPECT_EQ(Doc->Observers()->Count(), 1);
  Doc->ParaChange(para, run, TKDNCharRunChange{});
  EXPECT_EQ(Doc->Observers()->Count(), 0);
}

TEST_F(EditorTest, TeardownFreesParagraphsBeforeTheStores) {
  // Runs that use pictures, hyperlinks and bookmarks in the body and in every kind of
  // sub-document; ASan checks the order of freeing.
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  for (TKDNLogDocEditor *d : {doc.get(), doc->Headers()->AddDefault(), doc->Footers()->AddEven(), doc->Footnotes()}) {
    // The header and footer already have a paragraph. The test appends one where the list is
    // empty.
    TKDNLogPara *para = d->Paras()->Empty() ? d->Paras()->AppendPara(u"x") : d->Paras()->First();
    para->AppendHyperlink(u"http://example.org", u"link");
    // All these documents share one bookmark store, so each name must differ: a prefix for body or
    // sub-document, then the slot number as one digit, such as "sub1" for the default header and
    // "sub3" for the even footer.
    para->AppendBookmark(UTF8ToString(d == doc.get() ? "main" : "sub") + String(1, u'0' + d->SubDocType()));
    para->AppendPicture(d->Pictures()->AddPicture(UTF8ToString(test::DataFile("images/bmp24.bmp").string())));
  }
  doc->Paras()->First()->AddTextBox();
  doc->TextBoxes()->GetItems(0)->Paras()->AppendPara(u"in box")->AppendHyperlink(u"http://x.org", u"l");
  // Freed here by hand, while the fixture's error manager is still alive.
  doc.reset();
  SUCCEED();
}

// The marked ranges leave their stores in one pass when the document is cleared or freed: the
// bookmarks marker runs own go with their markers, the ones only the store holds (copied in by
// Append, or added to the store directly) with the store, and comments answering each other in
// either order undo their links without reaching a freed comment. ASan and LSan check that each is
// freed once.
TEST_F(EditorTest, ClearAndTeardownFreeEveryMarkedRangeOnce) {
  auto fill = [](TKDNLogDocEditor *ADoc) {
    // The source document dies when the lambda returns, so whatever Append copied must stand on
    // its own by the time the target is cleared or freed.
    TKDNErrorManager otherErrors;
    TKDNLogDocEditor other(aldtMain, &otherErrors, nullptr);
    test::AddParas(other.Paras(), {u"copied"});
    other.Paras()->First()->InsertBookmark(1, 3, u"fromother");
    test::AddParas(ADoc->Paras(), {u"one", u"two"});
    ADoc->Append(&other);  // its bookmark is held by the store alone
    TKDNLogPara *p = ADoc->Paras()->First();
    p->InsertBookmark(1, 2, u"marked");
    ADoc->Headers()->AddDefault()->Paras()->AppendPara(u"h")->AppendBookmark(u"inheader");
    ADoc->Bookmarks()->Add(u"bare", nullptr);
    TKDNComment *first = p->AppendComment(u"Ann", u"asks");
    TKDNComment *reply = p->AppendComment(u"Bob", u"answers");
    TKDNComment *early = p->AppendComment(u"Cy", u"answers before");
    TKDNComment *late = ADoc->Paras()->Last()->AppendComment(u"Dan", u"asked after");
    // The store order is first, reply, early, late. One answer therefore comes after its parent
    // and the other before it, which covers both freeing orders.
    for (TKDNComment *c : {first, reply, early, late}) ADoc->Comments()->Add(c);
    ASSERT_TRUE(reply->SetParent(first));
    ASSERT_TRUE(early->SetParent(late));
    // The four are "fromother", "marked", "inheader" and "bare". The same count in the second fill
    // also shows that Clear left none behind.
    EXPECT_EQ(ADoc->Bookmarks()->Count(), 4);
  };
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  fill(doc.get());
  doc->Clear();
  EXPECT_EQ(doc->Bookmarks()->Count(), 0);
  EXPECT_EQ(doc->Comments()->Count(), 0);
  // Filling the cleared document again gives the destructor the same ranges that Clear had, and
  // shows that a cleared document can be used further.
  fill(doc.get());
  doc.reset();
  SUCCEED();
}

}  // namespace
}  // namespace kdn
