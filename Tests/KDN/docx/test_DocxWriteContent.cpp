// The DOCX writer's body content: notes and comments, tracked changes around links and fields,
// form fields, bookmarks, table widths and editing permissions, styles and numbering.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxReadText.h"
#include "DocxTestSupport.h"
#include "TextCount.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::CountOf;
using kdn::test::PartText;
using kdn::test::ReadAll;

namespace {

struct DocxWriteContent : ::testing::Test {
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  TMemoryStream Pkg;

  std::string Save(const std::string &APart = "word/document.xml") {
    TKDNWriteDOCX writer(Doc.get());
    writer.SaveToStream(&Pkg);
    EXPECT_EQ(test::DocxPackageFaults(Pkg), "");
    return PartText(Pkg, APart);
  }
  std::unique_ptr<TKDNRevisionData> Revision(TKDNRevisionType AType) {
    auto rev = std::make_unique<TKDNRevisionData>();
    rev->FRevType = AType;
    rev->FAuthor = u"Ann";
    return rev;
  }
};

TEST_F(DocxWriteContent, OneFootnoteGivesIdsMinusOneZeroOneAndTheReferenceOne) {
  TKDNLogDocEditor *notes = Doc->Footnotes();
  notes->Paras()->Clear();
  TKDNLogPara *notePara = notes->Paras()->AppendPara();
  notePara->Runs()->AddFootnote();
  notePara->Runs()->Add()->SetText(u"note text");
  TKDNFootnoteItem *item = Doc->FootnotesList()->Add();
  item->SetFNotePara(notePara);
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"body");
  p->Runs()->AddFootnoteRef()->SetFootnote(item);
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:footnoteReference w:id=\"1\"/>"), std::string::npos) << doc;
  std::string notesXml = PartText(Pkg, "word/footnotes.xml");
  EXPECT_NE(notesXml.find("<w:footnote w:type=\"separator\" w:id=\"-1\">"), std::string::npos) << notesXml;
  EXPECT_NE(notesXml.find("<w:footnote w:type=\"continuationSeparator\" w:id=\"0\">"), std::string::npos);
  EXPECT_NE(notesXml.find("<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>note text</w:t>"),
            std::string::npos)
      << notesXml;
  EXPECT_EQ(PartText(Pkg, "word/endnotes.xml"), "<missing>");
}

// The notes' number format survives a save: endnotes in decimals do not come back as the
// lower-case roman numbers a file without a format gives them, nor footnotes the other way.
TEST_F(DocxWriteContent, NoteNumberFormatsSurviveSaveAndLoad) {
  const TKDNNumberingStyleType styles[] = {anstDecimal, anstLowerRoman, anstUpperRoman, anstLowerLetter,
                                           anstUpperLetter};
  for (bool endnote : {false, true})
    for (TKDNNumberingStyleType style : styles) {
      SCOPED_TRACE(std::string(endnote ? "endnote " : "footnote ") + std::to_string(static_cast<int>(style)));
      Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
      Pkg.Clear();
      TKDNLogDocEditor *notes = endnote ? Doc->Endnotes() : Doc->Footnotes();
      notes->Paras()->Clear();
      TKDNLogPara *notePara = notes->Paras()->AppendPara();
      notePara->Runs()->AddFootnote()->MakeEndnote(endnote);
      notePara->Runs()->Add()->SetText(u"note");
      TKDNFootnoteItem *item = (endnote ? Doc->EndnotesList() : Doc->FootnotesList())->Add();
      item->SetFNotePara(notePara);
      item->FNumStyle = style;
      TKDNCharRunFootnote *ref = Doc->Paras()->AppendPara(u"body")->Runs()->AddFootnoteRef();
      ref->MakeEndnote(endnote);
      ref->SetFootnote(item);
      Save();
      Pkg.SetPosition(0);
      TKDNErrorManager errors;
      TKDNLogDocEditor again(aldtMain, &errors, nullptr);
      TKDNReadDOCX(&again).LoadFromStream(&Pkg);
      TKDNFootnotesList *list = endnote ? again.EndnotesList() : again.FootnotesList();
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->Count(), 1);
      EXPECT_EQ(list->Items(0)->FNumStyle, style);
    }
}

// A paragraph that holds the numbering property with no list switches off its style's list: it is
// written as numId 0 and read back as held with no list, so it shows no number and the list goes on
// after it.
TEST_F(DocxWriteContent, NumberingHeldWithNoListIsNumIdZeroAndComesBack) {
  TKDNNumbering *level = Doc->Numberings()->Add(0, 0);
  level->FStyle = anstDecimal;
  level->FText = u"%1.";
  TKDNParaStyle *listStyle = Doc->Styles()->AddPara(u"ListNumberX", u"List Number X");
  listStyle->FPAPX = std::make_unique<TKDNPAPX>(Doc->MasterPAP());
  listStyle->FPAPX->SetNumbering(level);
  for (const char16_t *text : {u"One", u"Two", u"Three"})
    Doc->Paras()->AppendPara(text)->AddPAPX()->SetStyle(listStyle);
  dynamic_cast<TKDNLogPara *>(Doc->Paras()->GetItems(1))->PAPX()->SetAsObject(kdpiNumbering, nullptr);
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:numPr><w:numId w:val=\"0\"/></w:numPr>"), std::string::npos) << doc;
  Pkg.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&again).LoadFromStream(&Pkg);
  ASSERT_GE(again.Paras()->Count(), 3);
  auto *off = dynamic_cast<TKDNLogPara *>(again.Paras()->GetItems(1));
  ASSERT_TRUE(off && off->PAPX());
  EXPECT_GE(off->PAPX()->Find(kdpiNumbering), 0);
  EXPECT_EQ(off->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(test::DocText(again.Paras()), "1. One\nTwo\n2. Three\n");
}

TEST_F(DocxWriteContent, CommentTakesTheEditorsAuthorAndOneParagraphPerLine) {
  Doc->SetAuthor(u"Editor");
  Doc->SetInitials(u"ED");
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"commented");
  auto *comment = std::make_unique<TKDNComment>(nullptr).release();
  comment->Text()->Add(u"one");
  comment->Text()->Add(u"two");
  comment->Text()->Add(u"three");
  comment->SetDateTime(EncodeDateTime(2024, 3, 1, 10, 30, 0, 0));
  p->Runs()->AddLinked(nullptr, comment, acrltComment);
  auto *undated = std::make_unique<TKDNComment>(nullptr).release();
  undated->SetDateTime(0);
  Doc->Paras()->AppendPara(u"undated")->Runs()->AddLinked(nullptr, undated, acrltComment);
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:commentRangeStart w:id=\"0\"/><w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference "
                     "w:id=\"0\"/></w:r>"),
            std::string::npos)
      << doc;
  std::string comments = PartText(Pkg, "word/comments.xml");
  // The date is kept; a comment without one is written without.
  EXPECT_NE(comments.find("<w:comment w:id=\"0\" w:author=\"Editor\" w:date=\"2024-03-01T10:30:00Z\" "
                          "w:initials=\"ED\">"),
            std::string::npos)
      << comments;
  EXPECT_NE(comments.find("<w:comment w:id=\"1\" w:author=\"Editor\" w:initials=\"ED\">"), std::string::npos)
      << comments;
  // The reference mark opens the first line's paragraph (a paragraph of its own would be an empty
  // first line); the last paragraph of each comment carries the id its state is keyed to.
  EXPECT_EQ(CountOf(comments, "<w:p>") + CountOf(comments, "<w:p "), 4) << comments;
  EXPECT_NE(comments.find("<w:p><w:r><w:annotationRef/></w:r><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two"),
            std::string::npos)
      << comments;
  EXPECT_NE(comments.find("<w:p w14:paraId=\"10000002\" w14:textId=\"77777777\"><w:r><w:annotationRef/></w:r></w:p>"),
            std::string::npos)
      << comments;
}

TEST_F(DocxWriteContent, TrackedChangesNumberOnAndKeepLinksAndFields) {
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  TKDNCharRun *ins = p->Runs()->Add();
  ins->SetText(u"new");
  ins->AddRevision(Revision(artInsert));
  TKDNCharRun *del = p->Runs()->Add();
  del->SetText(u"old");
  del->AddRevision(Revision(artDelete));
  TKDNHyperlink *link = Doc->Hyperlinks()->Add(u"https://example.org/", ahtURL);
  TKDNCharRun *h = p->Runs()->AddHyperlink(nullptr, link);
  h->SetText(u"link");
  h->AddRevision(Revision(artInsert));
  TKDNCharRun *f = p->Runs()->AddSimpleField(nullptr, CreateSimpleField(u"PAGE").release(), true);
  f->SetText(u"7");
  f->AddRevision(Revision(artInsert));
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:ins w:id=\"0\" w:author=\"Ann\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:del w:id=\"1\" w:author=\"Ann\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:delText>old</w:delText>"), std::string::npos) << doc;
  // Hyperlink and field runs inside a change keep their text.
  EXPECT_NE(doc.find("<w:hyperlink r:id="), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:t>link</w:t>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:fldSimple w:instr=\"PAGE\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:t>7</w:t>"), std::string::npos) << doc;
}

TEST_F(DocxWriteContent, CheckBoxSizeIsInHalfPoints) {
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"x");
  TKDNComplexField *box = p->AppendFormFieldCheckBox(u"Check1", true);
  ASSERT_NE(box, nullptr);
  box->AsCheckBox()->SetSize(10);
  std::string doc = Save();
  EXPECT_NE(
      doc.find("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Check1\"/><w:enabled w:val=\"on\"/>"),
      std::string::npos)
      << doc;
  EXPECT_NE(doc.find("<w:size w:val=\"20\"/>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:default w:val=\"on\"/>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:fldChar w:fldCharType=\"end\"/>"), std::string::npos) << doc;
}

TEST_F(DocxWriteContent, PercentWidthsAndRowPermissions) {
  TKDNTable *table = Doc->Paras()->AddTable(3, 1);
  ASSERT_NE(table, nullptr);
  table->TAPX()->SetWidthType(atwtPercent);
  table->TAPX()->SetWidth(1.0);
  TKDNTableRow *row = table->Rows()->Items(0);
  row->Cells(0)->FProps->FWidthType = atwtPercent;
  row->Cells(0)->FProps->FWidth = 0.5;
  row->SetPermission(true);
  row->Cells(0)->SetReadOnly(false);
  row->Cells(2)->SetReadOnly(false);
  Doc->Paras()->AppendPara();
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:tblW w:w=\"5000\" w:type=\"pct\"/>"), std::string::npos) << doc;
  // Widths in percent are fractions of 1 in the model (as the reader keeps them).
  EXPECT_NE(doc.find("<w:tcW w:w=\"2500\" w:type=\"pct\"/>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:permStart w:id=\"1\" w:colFirst=\"0\" w:colLast=\"0\"/><w:permStart w:id=\"2\" "
                     "w:colFirst=\"2\" w:colLast=\"2\"/>"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("<w:permEnd w:id=\"1\"/><w:permEnd w:id=\"2\"/>"), std::string::npos) << doc;
}

TEST_F(DocxWriteContent, StylesKeepDefaultHiddenNextAndLink) {
  TKDNParaStyle *body = Doc->Styles()->AddPara(u"BodyX", u"Body X");
  TKDNParaStyle *heading = Doc->Styles()->AddPara(u"HeadX", u"Head X");
  TKDNCharStyle *linked = Doc->Styles()->AddChar(u"HeadXChar", u"Head X Char");
  body->FDefault = true;
  heading->FHidden = true;
  heading->FNext = body;
  heading->FLink = linked;
  Doc->Paras()->AppendPara();
  std::string styles = Save("word/styles.xml");
  EXPECT_NE(styles.find("<w:style w:type=\"paragraph\" w:styleId=\"BodyX\" w:default=\"1\">"), std::string::npos)
      << styles;
  EXPECT_NE(styles.find("<w:name w:val=\"Head X\"/><w:next w:val=\"BodyX\"/><w:link w:val=\"HeadXChar\"/>"),
            std::string::npos)
      << styles;
  EXPECT_NE(styles.find("<w:semiHidden w:val=\"on\"/>"), std::string::npos) << styles;
}

}  // namespace

namespace {

TEST_F(DocxWriteContent, RightToLeftRunsKeepDocumentOrder) {
  Doc->SEP()->FBiDi = true;
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  for (const char16_t *text : {u"\u05D0", u"\u05D1", u"\u05D2"}) {
    TKDNCharRun *r = p->Runs()->Add();
    r->SetText(text);
    r->AddCHPX()->SetRTL(true);
  }
  std::string doc = Save();
  size_t a = doc.find("<w:t>\xD7\x90</w:t>"), b = doc.find("<w:t>\xD7\x91</w:t>"), c = doc.find("<w:t>\xD7\x92</w:t>");
  ASSERT_NE(a, std::string::npos) << doc;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(doc.find("<w:bidi w:val=\"on\"/>"), std::string::npos) << doc;
}

TEST_F(DocxWriteContent, MiddleMarkersOfBookmarksAndCommentsAreRefused) {
  for (TKDNCharRunLinkedType type : {acrltBookmark, acrltComment}) {
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    TKDNLogPara *p = Doc->Paras()->AppendPara(u"x");
    TObject *field = type == acrltComment
                         ? static_cast<TObject *>(std::make_unique<TKDNComment>(nullptr).release())
                         : static_cast<TObject *>(std::make_unique<TKDNBookmark>(nullptr, nullptr).release());
    TKDNCharRunLinked *first = p->Runs()->AddLinked(nullptr, field, type);
    first->AddNext(nullptr, p->Runs());
    first->AddNext(nullptr, p->Runs());
    TKDNWriteDOCX writer(Doc.get());
    Pkg.Clear();
    test::ExpectMessage([&] { writer.SaveToStream(&Pkg); },
                        type == acrltComment ? "Invalid comment" : "Invalid bookmark");
  }
}

}  // namespace

namespace {

// The grid follows the cells' own widths: points as they are, percents of the table, and what is
// left shared by the cells without a width; it does not ask for laid-out widths.
TEST_F(DocxWriteContent, TableGridFollowsTheCellsWidths) {
  Doc->SEP()->FMargLeft = 72;
  Doc->SEP()->FMargRight = Doc->SEP()->GetPageWidth() - 72 - 400;  // 400 points of text width
  TKDNTable *table = Doc->Paras()->AddTable(4, 1);
  ASSERT_NE(table, nullptr);
  table->TAPX()->SetWidthType(atwtPercent);
  table->TAPX()->SetWidth(0.5);  // 200 points
  TKDNTableRow *row = table->Rows()->Items(0);
  row->Cells(0)->FProps->FWidthType = atwtPoints;
  row->Cells(0)->FProps->FWidth = 40;
  row->Cells(1)->FProps->FWidthType = atwtPercent;
  row->Cells(1)->FProps->FWidth = 0.5;  // 100 points
  row->Cells(2)->FProps->FWidthType = atwtAuto;
  row->Cells(2)->FProps->FWidth = 0;
  row->Cells(3)->FProps->FWidthType = atwtNone;
  row->Cells(3)->FProps->FWidth = 0;
  Doc->Paras()->AppendPara();
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:tblGrid><w:gridCol w:w=\"800\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"600\"/>"
                     "<w:gridCol w:w=\"600\"/></w:tblGrid>"),
            std::string::npos)
      << doc;
}

// Every row gives the grid the edges its cells fix: a cell spanning two columns in one row and
// cells ending inside that span in another give the inner edge; widths in points (an automatic
// cell's known width among them) go before percents of the estimated table width.
TEST_F(DocxWriteContent, TableGridTakesItsEdgesFromEveryRow) {
  TKDNTable *table = Doc->Paras()->AddTable(3, 2);
  ASSERT_NE(table, nullptr);
  auto set = [](TKDNTableCell *ACell, TKDNTAPWidthType AType, double AWidth) {
    ACell->FProps->FWidthType = AType;
    ACell->FProps->FWidth = AWidth;
  };
  // Row 0: 10 points | 50 points over two columns | 90 percent; row 1: 30 points automatic over
  // two columns | 30 points | 30 points.
  TKDNTableRow *top = table->Rows()->Items(0);
  set(top->Cells(0), atwtPoints, 10);
  set(top->Cells(1), atwtPoints, 50);
  top->Cells(1)->SetGridSpan(2);
  set(top->Cells(2), atwtPercent, 0.9);
  TKDNTableRow *bottom = table->Rows()->Items(1);
  set(bottom->Cells(0), atwtAuto, 30);
  bottom->Cells(0)->SetGridSpan(2);
  set(bottom->Cells(1), atwtPoints, 30);
  set(bottom->Cells(2), atwtPoints, 30);
  Doc->Paras()->AppendPara();
  std::string doc = Save();
  // Edges 0, 10, 30, 60, 90 points: the second row's automatic cell fixes the edge inside the
  // first row's spanning cell, and its last cell the table's end before the first row's percent.
  EXPECT_NE(doc.find("<w:tblGrid><w:gridCol w:w=\"200\"/><w:gridCol w:w=\"400\"/><w:gridCol w:w=\"600\"/>"
                     "<w:gridCol w:w=\"600\"/></w:tblGrid>"),
            std::string::npos)
      << doc;
}

// The grid read with a table is written back while the table still fits it; a cell given another
// width in points, or another column, makes the grid from the cells again.
TEST_F(DocxWriteContent, TableGridReadIsWrittenBackWhileTheCellsFitIt) {
  const std::string kept = "<w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
  const struct {
    const char *Edit;
    std::function<void(TKDNTable *)> Change;
    bool Kept;
  } cases[] = {
      {"none", [](TKDNTable *) {}, true},
      {"width in points",
       [](TKDNTable *T) {
         T->GetRows(0)->Cells(0)->FProps->FWidthType = atwtPoints;
         T->GetRows(0)->Cells(0)->FProps->FWidth = 120;
       },
       false},
      {"another column", [](TKDNTable *T) { T->GetRows(0)->Add(); }, false},
  };
  const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"2500\" w:type=\"pct\"/></w:tcPr><w:p/></w:tc>";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Edit);
    test::Loaded first(
        "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr><w:tblGrid>"
        "<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
        cell + cell + "</w:tr></w:tbl><w:p/>");
    auto *table = dynamic_cast<TKDNTable *>(first.Doc.Paras()->GetItems(0));
    ASSERT_NE(table, nullptr);
    c.Change(table);
    TMemoryStream pkg;
    TKDNWriteDOCX(&first.Doc).SaveToStream(&pkg);
    const std::string doc = PartText(pkg, "word/document.xml");
    EXPECT_EQ(doc.find(kept) != std::string::npos, c.Kept) << doc;
    EXPECT_EQ(CountOf(doc, "<w:tblGrid>"), 1) << doc;
  }
}

// A table's header rows and its look (which of its style's conditional formats show: tools take
// the first row as a header by it) are read, written and read again; the look's value and its named
// attributes are both read, an attribute overriding its bit.
TEST_F(DocxWriteContent, ATableStyleKeepsItsOwnPropertiesThroughASave) {
  // The style's paragraph spacing, run size and borders are written with it (before: only its name,
  // so the cells' paragraphs of the saved file took the body's spacing).
  TKDNTableStyle *style = Doc->Styles()->AddTable(u"Grid", u"Grid");
  style->FPAPX->SetSpaceAfter(0);
  style->FCHPX->SetSize(9);
  style->FTAPX->AddBorderTop()->SetVals(0.5, 0, stbSingle, 0);
  const std::string styles = Save("word/styles.xml");
  const size_t at = styles.find("w:styleId=\"Grid\"");
  ASSERT_NE(at, std::string::npos) << styles;
  const std::string written = styles.substr(at, styles.find("</w:style>", at) - at);
  EXPECT_NE(written.find("<w:spacing w:after=\"0\""), std::string::npos) << written;
  EXPECT_NE(written.find("<w:sz w:val=\"18\""), std::string::npos) << written;
  EXPECT_NE(written.find("<w:tblBorders>"), std::string::npos) << written;
}

TEST_F(DocxWriteContent, TableHeaderRowsAndLookSurviveSaveAndLoad) {
  const std::string allOff =
      "<w:tblLook w:firstRow=\"0\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" w:noHBand=\"0\" "
      "w:noVBand=\"0\" w:val=\"0000\"/>";
  const struct {
    std::string Look;
    int32_t Bits;
    std::string Written;
  } cases[] = {
      {"", KDN_TBLLOOK_NOT_SET, ""},
      {"<w:tblLook w:val=\"04A0\"/>", 0x04A0,
       "<w:tblLook w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" w:lastColumn=\"0\" w:noHBand=\"0\" "
       "w:noVBand=\"1\" w:val=\"04A0\"/>"},
      {"<w:tblLook w:firstRow=\"true\" w:noHBand=\"1\" w:lastColumn=\"off\"/>", 0x0220,
       "<w:tblLook w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" w:noHBand=\"1\" "
       "w:noVBand=\"0\" w:val=\"0220\"/>"},
      {"<w:tblLook w:val=\"0020\" w:firstRow=\"0\"/>", 0, allOff},
      {"<w:tblLook/>", 0, allOff},
  };
  const std::string cell = "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Look);
    test::Loaded first("<w:tbl><w:tblPr>" + c.Look + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>" +
                       "<w:tr><w:trPr><w:tblHeader/></w:trPr>" + cell + "</w:tr>" +
                       "<w:tr><w:trPr><w:tblHeader w:val=\"0\"/><w:cnfStyle w:val=\"000000100000\"/></w:trPr>" + cell +
                       "</w:tr></w:tbl><w:p/>");
    TMemoryStream pkg;
    TKDNWriteDOCX(&first.Doc).SaveToStream(&pkg);
    const std::string doc = PartText(pkg, "word/document.xml");
    EXPECT_EQ(CountOf(doc, "<w:tblHeader w:val=\"on\"/>"), 1) << doc;
    EXPECT_EQ(CountOf(doc, "<w:tblHeader"), 1) << doc;
    EXPECT_EQ(CountOf(doc, "<w:cnfStyle w:val=\"000000100000\"/>"), 1) << doc;
    if (c.Written.empty())
      EXPECT_EQ(doc.find("<w:tblLook"), std::string::npos) << doc;
    else
      EXPECT_NE(doc.find(c.Written), std::string::npos) << doc;
    pkg.SetPosition(0);
    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&again).LoadFromStream(&pkg);
    for (TKDNLogDocEditor *d : {&first.Doc, &again}) {
      auto *table = dynamic_cast<TKDNTable *>(d->Paras()->GetItems(0));
      ASSERT_TRUE(table && table->Count() == 2);
      EXPECT_EQ(table->TAPX()->FLook, c.Bits);
      EXPECT_TRUE(table->GetRows(0)->Header());
      EXPECT_FALSE(table->GetRows(1)->Header());
      EXPECT_EQ(table->GetRows(1)->CnfStyle(), 0x20);
    }
  }
}

}  // namespace
