// The ODT content model and reader on small packages made here: lengths and colours of the
// automatic styles, mixed content and the white-space rule, headings, lists, sections, tables
// with row groups, and the errors for packages that are not readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PdftotextPages.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadODT.h"
#include "formats/xmlODT.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/xsbKDNPXMLUtils.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ThrownMessage;

namespace {

std::unique_ptr<TMemoryStream> Mem(const std::string &s) {
  auto m = std::make_unique<TMemoryStream>();
  if (!s.empty()) m->WriteBuffer(s.data(), static_cast<Int64>(s.size()));
  m->SetPosition(0);
  return m;
}

void MakePackage(TMemoryStream &out, const std::vector<std::pair<std::string, std::string>> &parts) {
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&out);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  out.SetPosition(0);
}

const char *const kNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// A content part with the given automatic styles and body text.
std::string Content(const std::string &AStyles, const std::string &ABody) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") + kNs +
         "><office:automatic-styles>" + AStyles + "</office:automatic-styles><office:body><office:text>" + ABody +
         "</office:text></office:body></office:document-content>";
}

std::string TextStyle(const std::string &AName, const std::string &AProps) {
  return "<style:style style:name=\"" + AName + "\" style:family=\"text\"><style:text-properties " + AProps +
         "/></style:style>";
}

// A loaded document and its editor.
struct TLoaded {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  void Load(const std::string &AContent) {
    TMemoryStream pkg;
    MakePackage(pkg, {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", AContent}});
    TKDNReadODT reader(&Doc);
    reader.LoadFromStream(&pkg);
  }
  TKDNLogPara *Para(int i) const { return Doc.Paras()->GetParas(i); }
  std::string Text(int i) const { return StringToUTF8(Para(i)->GetPlainText()); }
  // The texts of a paragraph's runs, "|" between them.
  std::string Runs(int i) const {
    std::string s;
    TKDNCharRuns *runs = Para(i)->Runs();
    for (int r = 0; r < runs->Count(); ++r) s += (r ? "|" : "") + StringToUTF8(runs->GetItems(r)->GetText());
    return s;
  }
};

}  // namespace

TEST(ODTContentModel, LengthsInEveryUnitKeepTheirSign) {
  const struct {
    const char *Text;
    double Points;
  } cases[] = {
      {"2cm", 56.69291338582677},
      {"0.5cm", 14.173228346456693},
      {"12pt", 12},
      {"0.5in", 36},
      {"-1cm", -28.346456692913385},
      {"10mm", 28.346456692913385},
      {"1pc", 12},
      {"96px", 72},
      {"7", 7},
      {"+3pt", 3},
      {"120%", 0},
      {"2em", 0},
      {"", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_NEAR(KDNOdfLengthToPt(c.Text), c.Points, 1e-9);
  }
}

TEST(ODTContentModel, StylesTakeTheirPropertiesAndTheFirstOfEqualNamesIsFound) {
  TMemoryStream pkg;
  std::string styles = TextStyle("T1", "fo:color=\"#ff0000\" fo:font-size=\"12pt\" fo:font-weight=\"bold\"") +
                       TextStyle("T1", "fo:color=\"#00ff00\"") +
                       "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
                       "fo:margin-top=\"2cm\" fo:text-indent=\"-0.5in\"/></style:style>"
                       "<style:style style:name=\"X\"><style:text-properties fo:color=\"#0000ff\"/></style:style>";
  MakePackage(pkg, {{"content.xml", Content(styles, "")}});
  TKDNODT odt;
  odt.OpenRead(&pkg, true);
  odt.ReadContent();
  TKDNAutoTextStyle *t1 = odt.FindTextStyle("T1");
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(t1->GetFontColor(), 0xFF0000);
  EXPECT_EQ(t1->GetFontSize(), 12);
  EXPECT_EQ(t1->GetFontWeight(), 700);
  EXPECT_EQ(odt.FindTextStyle("t1"), t1);  // names compare without regard to case
  EXPECT_EQ(odt.TextStyles()->Count(), 2);
  TKDNAutoParaStyle *p1 = odt.FindParaStyle("P1");
  ASSERT_NE(p1, nullptr);
  EXPECT_NEAR(p1->GetMargTop(), 56.69291338582677, 1e-9);
  EXPECT_NEAR(p1->GetIndent(), -36, 1e-9);
  // A style without a family is not filed.
  EXPECT_EQ(odt.FindTextStyle("X"), nullptr);
  EXPECT_EQ(odt.FindParaStyle("X"), nullptr);
  EXPECT_TRUE(odt.HasText());
}

TEST(ODTContentModel, FontWeights) {
  const struct {
    const char *Weight;
    int32_t Value;
  } cases[] = {{"bold", 700}, {"normal", 400}, {"600", 600}, {"300", 300}, {"", 0}, {"heavy", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Weight);
    TKDNAutoTextStyle style;
    TXsbXMLAttributeList attrs;
    attrs.Add("fo:font-weight", c.Weight);
    style.FProps->Assign(attrs);
    EXPECT_EQ(style.GetFontWeight(), c.Value);
  }
}

TEST(ODTRead, PackagesThatCannotBeReadGiveClearErrors) {
  const struct {
    const char *Why;
    std::vector<std::pair<std::string, std::string>> Parts;
    const char *Message;
  } cases[] = {
      {"no content part",
       {{"mimetype", "application/vnd.oasis.opendocument.text"}},
       "Can not open file. content.xml is missing"},
      {"encrypted bytes",
       {{"content.xml", std::string("\x9c\x01\xfe\x3c\x00\x11garbage", 13)}},
       "Can not open file. content.xml is not XML"},
      {"empty part", {{"content.xml", ""}}, "Can not open file. content.xml is not XML"},
      {"text without markup", {{"content.xml", "  just words"}}, "Can not open file. content.xml is not XML"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Why);
    TMemoryStream pkg;
    MakePackage(pkg, c.Parts);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    doc.Paras()->SetPlainText(u"old text");
    TKDNReadODT reader(&doc);
    EXPECT_EQ(ThrownMessage([&] { reader.LoadFromStream(&pkg); }), c.Message);
    // The document was cleared before the failure.
    EXPECT_EQ(doc.Paras()->Count(), 0);
  }
}

TEST(ODTRead, DamagedXmlStopsWithAMessageAndKeepsWhatWasRead) {
  TLoaded l;
  std::string content = Content("", "<text:p>one</text:p><text:p>two<text:span>three</text:span>");
  content.resize(content.find("</text:span>") + 4);
  std::string message = ThrownMessage([&] { l.Load(content); });
  EXPECT_NE(message, "no exception");
  // The paragraphs before the break are whole; the open one has its run.
  ASSERT_GE(l.Doc.Paras()->Count(), 1);
  EXPECT_EQ(l.Text(0), "one");
  for (int i = 0; i < l.Doc.Paras()->Count(); ++i) EXPECT_GE(l.Para(i)->Runs()->Count(), 1);
}

TEST(ODTRead, AContentPartWithoutBodyTextGivesNoParagraphs) {
  TLoaded l;
  l.Load(std::string("<office:document-content ") + kNs + "><office:body><office:spreadsheet/></office:body>" +
         "</office:document-content>");
  EXPECT_EQ(l.Doc.Paras()->Count(), 0);
}

TEST(ODTRead, MixedContentInDocumentOrder) {
  const struct {
    const char *Body;
    const char *Text;
  } cases[] = {
      {"<text:p>a<text:span>b</text:span>c</text:p>", "abc"},
      {"<text:p>a<text:span>b<text:span>c</text:span>d</text:span>e</text:p>", "abcde"},
      {"<text:p>a<text:s/>b</text:p>", "a b"},
      {"<text:p>a <text:s text:c=\"3\"/>b</text:p>", "a    b"},
      {"<text:p>a<text:s/> b</text:p>", "a  b"},
      {"<text:p>  a  \n\t b  </text:p>", "a b "},
      {"<text:p>see <text:a xlink:href=\"x\">the link</text:a> here</text:p>", "see the link here"},
      {"<text:p>x<text:bookmark text:name=\"b\"/>y</text:p>", "xy"},
      {"<text:p>a&amp;b&#x41;</text:p>", "a&bA"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Body);
    TLoaded l;
    l.Load(Content("", c.Body));
    ASSERT_EQ(l.Doc.Paras()->Count(), 1);
    EXPECT_EQ(l.Text(0), c.Text);
  }
}

TEST(ODTRead, NotesStandAtTheirMarksAndTextBoxesAtTheirAnchors) {
  TLoaded l;
  l.Load(Content("",
                 "<text:p>note<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                 "<text:note-body><text:p>body</text:p><text:p>second</text:p></text:note-body></text:note> after"
                 "<text:note text:note-class=\"endnote\"><text:note-citation>i</text:note-citation><text:note-body>"
                 "<text:p>end <text:span>note</text:span></text:p></text:note-body></text:note>.</text:p>"
                 "<text:p>framed<draw:frame><draw:text-box><text:p>in box</text:p></draw:text-box></draw:frame>"
                 "</text:p><text:list><text:list-item><text:p>listed<text:note><text:note-body/></text:note>"
                 "</text:p></text:list-item></text:list><text:p>last</text:p>"
                 "<text:tracked-changes><text:changed-region><text:deletion><text:p>x<text:note><text:note-body>"
                 "<text:p>deleted note</text:p></text:note-body></text:note></text:p></text:deletion>"
                 "</text:changed-region></text:tracked-changes>"));
  std::vector<std::string> texts;
  for (int i = 0; i < l.Doc.Paras()->Count(); ++i) texts.push_back(l.Text(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"note after.", "framed", "listed", "last"}));
  // The frame's text is a text box anchored where the frame stands.
  ASSERT_EQ(l.Doc.TextBoxes()->Count(), 1);
  EXPECT_EQ(l.Doc.TextBoxes()->GetItems(0)->OwnerPara(), l.Para(1));
  EXPECT_EQ(StringToUTF8(l.Doc.TextBoxes()->GetItems(0)->Paras()->GetParas(0)->GetPlainText()), "in box");
  // The marks in the text, each with its note's number (the file's own citation is not text).
  EXPECT_EQ(l.Runs(0), "note|1| after|i|.");
  auto paras = [](TKDNLogDocEditor *AEditor) {
    std::vector<std::string> out;
    for (int i = 0; i < AEditor->Paras()->Count(); ++i) {
      TKDNCharRuns *runs = AEditor->Paras()->GetParas(i)->Runs();
      std::string s;
      for (int r = 0; r < runs->Count(); ++r)
        s += runs->GetItems(r)->Type_() == acrtFootnote ? "[" + StringToUTF8(runs->GetItems(r)->GetText()) + "]"
                                                        : StringToUTF8(runs->GetItems(r)->GetText());
      out.push_back(s);
    }
    return out;
  };
  // Each note's first paragraph starts with its own mark, a tab setting it apart from the text; an
  // empty note still has its paragraph.
  EXPECT_EQ(paras(l.Doc.Footnotes()), (std::vector<std::string>{"[1]\tbody", "second", "[2]\t"}));
  EXPECT_EQ(paras(l.Doc.Endnotes()), (std::vector<std::string>{"[i]\tend note"}));
  ASSERT_EQ(l.Doc.FootnotesList()->Count(), 2);
  EXPECT_EQ(l.Doc.FootnotesList()->GetItems(0)->EndPara(), l.Doc.Footnotes()->Paras()->GetParas(1));
  // The note in the list item is no list item of its own.
  const TKDNPAPX *papx = l.Doc.Footnotes()->Paras()->GetParas(2)->PAPX();
  EXPECT_TRUE(!papx || !papx->GetNumbering());
}

// Tracked changes: deleted text stands where it was deleted, as a deleted run with its author;
// inserted text is marked inserted; a mark of a change not recorded leaves the text as it is.
TEST(ODTRead, TrackedChangesKeepTheDeletedText) {
  TLoaded l;
  l.Load(Content("",
                 "<text:tracked-changes><text:changed-region text:id=\"d1\"><text:deletion><office:change-info>"
                 "<dc:creator>Ann</dc:creator><dc:date>2015-03-01T18:19:00</dc:date></office:change-info>"
                 "<text:p>gone<text:s/>words</text:p><text:p>and  more</text:p></text:deletion></text:changed-region>"
                 "<text:changed-region text:id=\"i1\"><text:insertion><office:change-info><dc:creator>Bob</dc:creator>"
                 "</office:change-info></text:insertion></text:changed-region></text:tracked-changes>"
                 "<text:p>Some <text:change text:change-id=\"d1\"/>text <text:change-start text:change-id=\"i1\"/>new "
                 "<text:change-end text:change-id=\"i1\"/>end<text:change text:change-id=\"none\"/>.</text:p>"));
  // The deleted text held a paragraph mark: the paragraph ends there with its mark deleted, and
  // the text after the deletion goes on in the next.
  ASSERT_EQ(l.Doc.Paras()->Count(), 2);
  EXPECT_EQ(l.Runs(0), "Some |gone words");
  EXPECT_EQ(l.Runs(1), "and more|text |new |end.");
  const TKDNRevisionData *mark = l.Para(0)->MarkRevision();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->FRevType, artDelete);
  EXPECT_EQ(l.Para(1)->MarkRevision(), nullptr);
  struct {
    int Para, Run;
    TKDNRevisionType Type;
    const char *Author;
  } expected[] = {{0, 0, artUnknown, ""}, {0, 1, artDelete, "Ann"}, {1, 0, artDelete, "Ann"},
                  {1, 1, artUnknown, ""}, {1, 2, artInsert, "Bob"}, {1, 3, artUnknown, ""}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.Run);
    const TKDNRevisionData *r = l.Para(e.Para)->Runs()->GetItems(e.Run)->FRevision.get();
    EXPECT_EQ(r ? r->FRevType : artUnknown, e.Type);
    EXPECT_EQ(r ? StringToUTF8(r->FAuthor) : "", e.Author);
  }
}

TEST(ODTRead, TabsAndLineBreaksAreRunsOfTheirOwn) {
  TLoaded l;
  l.Load(Content("", "<text:p>a<text:tab/>b<text:line-break/>c</text:p>"));
  TKDNCharRuns *runs = l.Para(0)->Runs();
  ASSERT_EQ(runs->Count(), 5);
  EXPECT_EQ(runs->GetItems(1)->Type_(), acrtTab);
  EXPECT_EQ(runs->GetItems(3)->Type_(), acrtBreak);
  EXPECT_EQ(l.Runs(0), "a|\t|b|" + StringToUTF8(runs->GetItems(3)->GetText()) + "|c");
}

TEST(ODTRead, ParagraphsSpansAndEmptyParagraphs) {
  TLoaded l;
  l.Load(Content("",
                 "<text:p>plain</text:p><text:p><text:span>one</text:span><text:span>two</text:span></text:p>"
                 "<text:p/>"));
  ASSERT_EQ(l.Doc.Paras()->Count(), 3);
  EXPECT_EQ(l.Runs(0), "plain");
  EXPECT_EQ(l.Runs(1), "one|two");
  ASSERT_EQ(l.Para(2)->Runs()->Count(), 1);
  EXPECT_EQ(l.Runs(2), "");
}

TEST(ODTRead, HeadingsListsAndSectionsArePlainParagraphs) {
  TLoaded l;
  l.Load(Content("",
                 "<text:h text:outline-level=\"1\">Title</text:h>"
                 "<text:list><text:list-item><text:p>one</text:p><text:list><text:list-item><text:p>inner</text:p>"
                 "</text:list-item></text:list></text:list-item><text:list-header><text:p>head</text:p>"
                 "</text:list-header></text:list>"
                 "<text:section text:name=\"S\"><text:p>in section</text:p></text:section>"
                 "<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p></text:deletion>"
                 "</text:changed-region></text:tracked-changes>"
                 "<text:sequence-decls><text:sequence-decl text:name=\"x\"/></text:sequence-decls>"));
  std::vector<std::string> texts;
  for (int i = 0; i < l.Doc.Paras()->Count(); ++i) texts.push_back(l.Text(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"Title", "one", "inner", "head", "in section"}));
}

TEST(ODTRead, SpanStylesGiveFontSizeColourAndWeight) {
  std::string styles = TextStyle("T1", "style:font-name=\"Arial\" fo:font-size=\"14pt\" fo:color=\"#0000ff\"") +
                       TextStyle("T2", "fo:color=\"#000000\" fo:font-size=\"0.5cm\"") +
                       TextStyle("T3", "fo:font-weight=\"bold\"") + TextStyle("T4", "fo:font-weight=\"600\"") +
                       TextStyle("T5", "fo:font-weight=\"normal\"");
  TLoaded l;
  l.Load(Content(styles,
                 "<text:p><text:span text:style-name=\"T1\">a</text:span>"
                 "<text:span text:style-name=\"T2\">b</text:span>"
                 "<text:span text:style-name=\"T3\">c</text:span>"
                 "<text:span text:style-name=\"T4\">d</text:span>"
                 "<text:span text:style-name=\"T5\">e</text:span>"
                 "<text:span text:style-name=\"none\">f</text:span></text:p>"));
  TKDNCharRuns *runs = l.Para(0)->Runs();
  ASSERT_EQ(runs->Count(), 6);
  TKDNCHPX *a = runs->GetItems(0)->CHPX();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(StringToUTF8(a->GetFontName()), "Arial");
  EXPECT_EQ(a->GetSize(), 14);
  EXPECT_EQ(a->GetColor(), 0x0000FFu);
  TKDNCHPX *b = runs->GetItems(1)->CHPX();
  ASSERT_NE(b, nullptr);
  EXPECT_LT(b->Find(kdciColor), 0);  // black leaves the colour unset
  EXPECT_NEAR(b->GetSize(), 14.173228346456693, 1e-9);
  ASSERT_NE(runs->GetItems(2)->CHPX(), nullptr);
  EXPECT_TRUE(runs->GetItems(2)->CHPX()->GetBold());
  ASSERT_NE(runs->GetItems(3)->CHPX(), nullptr);
  EXPECT_TRUE(runs->GetItems(3)->CHPX()->GetBold());
  EXPECT_FALSE(runs->GetItems(4)->CHPX() && runs->GetItems(4)->CHPX()->GetBold());
  EXPECT_EQ(runs->GetItems(5)->CHPX(), nullptr);  // an unknown style gives no properties
}

TEST(ODTRead, TablesWithRowGroupsAndCoveredCells) {
  TLoaded l;
  l.Load(Content("",
                 "<table:table><table:table-column table:number-columns-repeated=\"3\"/>"
                 "<table:table-header-rows><table:table-row><table:table-cell><text:p>h1</text:p></table:table-cell>"
                 "<table:table-cell><text:p>h2</text:p></table:table-cell><table:table-cell><text:p>h3</text:p>"
                 "</table:table-cell></table:table-row></table:table-header-rows>"
                 "<table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>a</text:p>"
                 "<text:p>a2</text:p></table:table-cell><table:covered-table-cell><text:p>hidden</text:p>"
                 "</table:covered-table-cell><table:table-cell/><table:table-cell><text:p>c</text:p>"
                 "</table:table-cell></table:table-row></table:table><text:p>after</text:p>"));
  ASSERT_EQ(l.Doc.Paras()->Count(), 2);
  TKDNTable *table = l.Doc.Paras()->GetTables(0);
  ASSERT_EQ(table->Count(), 2);
  ASSERT_EQ(table->GetRows(0)->Count(), 3);
  ASSERT_EQ(table->GetRows(1)->Count(), 3);
  EXPECT_EQ(StringToUTF8(table->GetRows(0)->GetCells(2)->Paras()->GetParas(0)->GetPlainText()), "h3");
  TKDNLogParas *first = table->GetRows(1)->GetCells(0)->Paras();
  ASSERT_EQ(first->Count(), 2);
  EXPECT_EQ(StringToUTF8(first->GetParas(1)->GetPlainText()), "a2");
  // An empty cell gets one empty paragraph.
  ASSERT_EQ(table->GetRows(1)->GetCells(1)->Paras()->Count(), 1);
  EXPECT_EQ(StringToUTF8(table->GetRows(1)->GetCells(2)->Paras()->GetParas(0)->GetPlainText()), "c");
  EXPECT_EQ(l.Text(1), "after");
}

TEST(ODTRead, ATableOfTwoRowsOfThreeCells) {
  std::string row = "<table:table-row>";
  for (int c = 0; c < 3; ++c) row += "<table:table-cell><text:p>x</text:p></table:table-cell>";
  row += "</table:table-row>";
  TLoaded l;
  l.Load(Content("", "<table:table>" + row + row + "</table:table>"));
  TKDNTable *table = l.Doc.Paras()->GetTables(0);
  ASSERT_EQ(table->Count(), 2);
  for (int r = 0; r < 2; ++r) {
    ASSERT_EQ(table->GetRows(r)->Count(), 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(table->GetRows(r)->GetCells(c)->Paras()->Count(), 1);
  }
}

TEST(ODTRead, TablesNestedBeyondTheLimitKeepTheirText) {
  std::string body = "<text:p>deep</text:p>";
  for (int i = 0; i < 40; ++i)
    body = "<table:table><table:table-row><table:table-cell>" + body +
           "</table:table-cell></table:table-row></table:table>";
  TLoaded l;
  l.Load(Content("", body));
  // Down the first cells to the innermost table, whose cell holds the text.
  TKDNLogParas *paras = l.Doc.Paras();
  int depth = 0;
  while (paras->Count() > 0 && dynamic_cast<TKDNTable *>(paras->GetItems(0))) {
    paras = paras->GetTables(0)->GetRows(0)->GetCells(0)->Paras();
    ++depth;
  }
  EXPECT_EQ(depth, 16);
  ASSERT_EQ(paras->Count(), 1);
  EXPECT_EQ(StringToUTF8(paras->GetParas(0)->GetPlainText()), "deep");
}

namespace {

// The lines of a text, each with its blanks and tabs made one blank and trimmed, without a byte
// order mark.
std::vector<std::string> NormalLines(const std::string &AText) {
  std::string text = AText.rfind("\xEF\xBB\xBF", 0) == 0 ? AText.substr(3) : AText;
  std::vector<std::string> lines;
  std::string line;
  bool blank = false;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
    blank = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      flush();
    } else if (c == ' ' || c == '\t') {
      blank = !line.empty();
    } else {
      if (blank) line += ' ';
      blank = false;
      line += c;
    }
  }
  if (!line.empty()) flush();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A document saved as DOCX and read back.
struct TReadBack {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  explicit TReadBack(TKDNLogDocEditor &ASource) {
    TMemoryStream saved;
    TKDNWriteDOCX(&ASource).SaveToStream(&saved);
    saved.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&saved);
  }
};

std::vector<std::string> FileLines(TKDNLogDocEditor &ADoc) {
  return NormalLines(StringToUTF8(ADoc.GetFileText()));
}

}  // namespace

TEST(ODTRead, ListLabelsAreLibreOfficesAndLastThroughASave) {
  // The package and LibreOffice's text of it are made by Tests/data/odt/fixtures/make_fixtures.py.
  const std::vector<std::string> expected =
      NormalLines(kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/lists.txt")));
  ASSERT_GT(expected.size(), 20u);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/lists.odt").string()));
  EXPECT_EQ(FileLines(doc), expected);
  // A paragraph of an item after its first one has no label but the item's indent.
  TKDNLogPara *second = nullptr;
  for (int i = 0; i < doc.Paras()->Count(); ++i)
    if (doc.Paras()->GetParas(i)->GetPlainText() == u"no label for this one") second = doc.Paras()->GetParas(i);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->PAPX(), nullptr);
  EXPECT_EQ(second->PAPX()->GetStyledNumbering(), nullptr);
  EXPECT_NEAR(second->PAPX()->GetIndentLeft(), 36, 1e-6);

  // The labels are the document's lists: a saved DOCX read back shows them alike.
  TReadBack saved(doc);
  TKDNLogDocEditor &back = saved.Doc;
  EXPECT_EQ(FileLines(back), expected);
}

TEST(ODTRead, TheFirstMasterPageGivesPageSetupHeadersAndFooters) {
  // Made by Tests/data/odt/fixtures/make_fixtures.py: the body's first paragraph names the master
  // page "Wide" (A5 landscape); the master page "Standard" has a header that must not be read.
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/master.odt").string()));
  constexpr double kCm = 72 / 2.54;
  TKDNSEP *sep = doc.SEP();
  EXPECT_NEAR(sep->GetPageWidth(), 21 * kCm, 1e-6);
  EXPECT_NEAR(sep->GetPageHeight(), 14.8 * kCm, 1e-6);
  EXPECT_NEAR(sep->GetMargLeft(), 2 * kCm, 1e-6);
  EXPECT_NEAR(sep->GetMargRight(), 2.5 * kCm, 1e-6);
  // The page's top margin holds the header (1 cm high, 0.5 cm above the text).
  EXPECT_NEAR(sep->GetMargHeader(), 1 * kCm, 1e-6);
  EXPECT_NEAR(sep->GetMargTop(), 2.5 * kCm, 1e-6);
  EXPECT_NEAR(sep->GetMargFooter(), 1.5 * kCm, 1e-6);
  EXPECT_NEAR(sep->GetMargBottom(), 2.5 * kCm, 1e-6);
  EXPECT_TRUE(sep->FTitlePg);
  auto text = [](TKDNLogDocEditor *AEditor) {
    return AEditor ? StringToUTF8(AEditor->Paras()->GetParas(0)->GetPlainText()) : std::string("(none)");
  };
  EXPECT_EQ(text(doc.Headers()->Default_()), "Header on every page");
  EXPECT_EQ(text(doc.Headers()->Even()), "Header on left pages");
  EXPECT_EQ(text(doc.Headers()->First()), "Header on the first page");
  EXPECT_EQ(text(doc.Footers()->Default_()), "Footer on every page");
  EXPECT_EQ(text(doc.Footers()->Even()), "(none)") << "a footer that is not displayed is not read";
  EXPECT_EQ(text(doc.Footers()->First()), "Footer on every page") << "the first page shows the usual footer";
  EXPECT_EQ(FileLines(doc), std::vector<std::string>{"Body text."});

  // Saved as DOCX and read back, the headers and the page stay.
  TReadBack saved(doc);
  TKDNLogDocEditor &back = saved.Doc;
  EXPECT_EQ(text(back.Headers()->Default_()), "Header on every page");
  EXPECT_EQ(text(back.Headers()->First()), "Header on the first page");
  EXPECT_EQ(text(back.Footers()->Default_()), "Footer on every page");
  EXPECT_NEAR(back.SEP()->GetPageWidth(), 21 * kCm, 0.1);
  EXPECT_NEAR(back.SEP()->GetPageHeight(), 14.8 * kCm, 0.1);
}

namespace {

// A text box as read: where its shape stands and what it holds.
struct TBoxSeen {
  int Para;     // the paragraph of the main text it is anchored in
  bool InLine;  // a graphic run of the paragraph, else one of its floating objects
  const TKDNGraphicShape *Shape;
  std::vector<std::string> Lines;  // its paragraphs' texts
};

std::vector<std::string> ParaTexts(TKDNLogDocEditor *AEditor) {
  std::vector<std::string> out;
  for (int i = 0; AEditor && i < AEditor->Paras()->Count(); ++i)
    out.push_back(StringToUTF8(AEditor->Paras()->GetParas(i)->GetPlainText()));
  return out;
}

TKDNLogDocEditor *BoxDoc(const TKDNGraphicObj *AObj) {
  auto *rot = dynamic_cast<const TKDNGraphicRotate *>(AObj);
  return rot && rot->TextBox() ? dynamic_cast<TKDNLogDocEditor *>(rot->TextBox()->Owner()) : nullptr;
}

// The text boxes anchored in the paragraphs of AParas, in paragraph order, those in the line first.
std::vector<TBoxSeen> BoxesOf(TKDNLogParas *AParas) {
  std::vector<TBoxSeen> out;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogPara *p = AParas->GetParas(i);
    for (int r = 0; r < p->Runs()->Count(); ++r)
      if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(p->Runs()->GetItems(r)))
        if (TKDNLogDocEditor *box = BoxDoc(g->Graphic()))
          out.push_back({i, true, dynamic_cast<const TKDNGraphicShape *>(g->Graphic()), ParaTexts(box)});
    for (int k = 0; p->Graphics() && k < p->Graphics()->Count(); ++k)
      if (TKDNLogDocEditor *box = BoxDoc(p->Graphics()->GetItems(k)))
        out.push_back({i, false, dynamic_cast<const TKDNGraphicShape *>(p->Graphics()->GetItems(k)), ParaTexts(box)});
  }
  return out;
}

}  // namespace

// Frames that hold text boxes (made by Tests/data/odt/fixtures/make_fixtures.py) are text-box
// shapes where they are anchored: of the frame's size, in the line, beside the text or in front
// of it as the anchor and the style say; their text is not main text, which is LibreOffice's
// text of the file; a DOCX save read back keeps them as text boxes.
TEST(ODTRead, FramesWithTextBoxesStandAtTheirAnchors) {
  const std::vector<std::string> expected =
      NormalLines(kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/frames.txt")));
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/frames.odt").string()));
  EXPECT_EQ(FileLines(doc), expected);

  constexpr double kCm = 72 / 2.54;
  const struct {
    int Para;
    bool InLine;
    std::vector<std::string> Lines;
    double Width, Height;
    bool AutoFit;
    TKDNGrObjWrap Wrap;
    double Left, Top;  // the place of a frame in front of the text
    Integer AnchorPos;
    bool Stroked, Filled;
    double Padding;
  } cases[] = {
      // Anchored to the paragraph, text beside it (the named style's), on the left as its own
      // style says; the named style's border and inner spacing.
      {0,
       false,
       {"Paragraph frame text", "Second line in the frame"},
       5 * kCm,
       3 * kCm,
       false,
       agow_ParaLeft,
       0,
       0,
       19,
       true,
       false,
       0.15 * kCm},
      // Anchored to a character, in front of the text at its own place; filled, no border.
      {1,
       false,
       {"Character frame text"},
       4 * kCm,
       2 * kCm,
       false,
       agowInFront,
       1 * kCm,
       0.5 * kCm,
       11,
       false,
       true,
       0.15 * kCm},
      // As a character: a graphic run of the line, growing from its least height.
      {2, true, {"Inline frame text "}, 3 * kCm, 1 * kCm, true, agowInLine, 0, 0, 0, true, false, 0},
      // No text beside it: in the flow; the picture frame in it is not read, its caption is.
      {3, true, {"Illustration 1: A caption"}, 6 * kCm, 2 * kCm, true, agowInLine, 0, 0, 0, false, false, 0.15 * kCm},
      // Anchored to the page between paragraphs: in the paragraph before it (after the frame in
      // its line), at its place.
      {3, false, {"Page frame text"}, 4 * kCm, 1 * kCm, false, agowInFront, 12 * kCm, 20 * kCm, 2, false, false, 0},
  };
  const std::vector<TBoxSeen> boxes = BoxesOf(doc.Paras());
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    const auto &c = cases[i];
    const TBoxSeen &b = boxes[i];
    EXPECT_EQ(b.Para, c.Para);
    EXPECT_EQ(b.InLine, c.InLine);
    EXPECT_EQ(b.Lines, c.Lines);
    ASSERT_NE(b.Shape, nullptr);
    EXPECT_NEAR(b.Shape->Width(), c.Width, 1e-6);
    EXPECT_NEAR(b.Shape->Height(), c.Height, 1e-6);
    EXPECT_EQ(b.Shape->TextBox()->FAutoFit, c.AutoFit);
    EXPECT_EQ(b.Shape->FWrap, c.Wrap);
    EXPECT_NEAR(b.Shape->FPosLeft, c.Left, 1e-6);
    EXPECT_NEAR(b.Shape->FPosTop, c.Top, 1e-6);
    if (!c.InLine) {
      EXPECT_EQ(b.Shape->FAnchorPos, c.AnchorPos);
    }
    EXPECT_EQ(b.Shape->FStroked, c.Stroked);
    EXPECT_EQ(b.Shape->FFilled, c.Filled);
    EXPECT_NEAR(b.Shape->TextBox()->FMargLeft, c.Padding, 1e-6);
    EXPECT_NEAR(b.Shape->TextBox()->FMargTop, c.Padding, 1e-6);
  }
  EXPECT_EQ(boxes[1].Shape->FFillColor, 0xFFFF00u);
  // A frame in a text box is a text box in that text box's paragraph.
  TKDNLogDocEditor *outer = BoxDoc(boxes[2].Shape);
  ASSERT_NE(outer, nullptr);
  const std::vector<TBoxSeen> nested = BoxesOf(outer->Paras());
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_TRUE(nested[0].InLine);
  EXPECT_EQ(nested[0].Lines, std::vector<std::string>{"Nested frame text"});
  EXPECT_NEAR(nested[0].Shape->Width(), 2 * kCm, 1e-6);

  // Saved as DOCX and read back: the same text boxes in the same paragraphs, of the same size.
  TReadBack saved(doc);
  TKDNLogDocEditor &back = saved.Doc;
  EXPECT_EQ(FileLines(back), expected);
  const std::vector<TBoxSeen> again = BoxesOf(back.Paras());
  ASSERT_EQ(again.size(), boxes.size());
  for (size_t i = 0; i < again.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(again[i].Para, boxes[i].Para);
    EXPECT_EQ(again[i].Lines, boxes[i].Lines);
    ASSERT_NE(again[i].Shape, nullptr);
    EXPECT_NEAR(again[i].Shape->Width(), boxes[i].Shape->Width(), 0.1);
    EXPECT_NEAR(again[i].Shape->Height(), boxes[i].Shape->Height(), 0.1);
  }
}

// The PDF draws a frame as the file gives it, as the page pictures do: a frame whose style gives
// no border has none, one without a fill of its own hides nothing, a filled one is filled.
TEST(ODTRead, FramesAreDrawnInThePdfAsTheFileGivesThem) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftoppm"), "poppler-utils");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/frames.odt").string()));
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-frames-pdf");
  KDNExportPDFToFile(&doc, UTF8ToString((dir / "f.pdf").string()), TKDNPdfExportOptions());
  // Page 1 at 72 dpi: a pixel a point.
  kdn::test::CommandOutput("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + (dir / "f.pdf").string() + "' '" +
                           (dir / "p").string() + "'");
  const std::string ppm = kdn::test::ReadFileBytes(dir / "p.ppm");
  std::filesystem::remove_all(dir);
  int w = 0, h = 0, max = 0, used = 0;
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
  const size_t start = static_cast<size_t>(used) + 1;
  ASSERT_EQ(ppm.size(), start + static_cast<size_t>(w) * h * 3);
  auto rgb = [&](int x, int y) {
    const auto *p = reinterpret_cast<const unsigned char *>(ppm.data() + start + (static_cast<size_t>(y) * w + x) * 3);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto dark = [&](int x, int y) {
    const auto c = rgb(x, y);
    return c[0] + c[1] + c[2] < 3 * 160;
  };
  constexpr double kCm = 72 / 2.54;
  // The frame anchored to the page at 12 cm, 20 cm, 4 by 1 cm, of no style: no border. Its bottom
  // and right edges lie on blank paper (its one line of text is shorter and higher).
  const int left = static_cast<int>(12 * kCm), top = static_cast<int>(20 * kCm);
  const int right = static_cast<int>(16 * kCm), bottom = static_cast<int>(21 * kCm);
  int inked = 0;
  for (int x = left + 4; x < right - 4; ++x)
    for (int y = bottom - 2; y <= bottom + 2; ++y) inked += dark(x, y);
  for (int y = top + 4; y < bottom - 4; ++y)
    for (int x = right - 2; x <= right + 2; ++x) inked += dark(x, y);
  EXPECT_EQ(inked, 0) << "a border drawn around the page's frame";
  // The character's frame is filled yellow, as its style says.
  int yellow = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto c = rgb(x, y);
      yellow += c[0] > 200 && c[1] > 200 && c[2] < 80;
    }
  EXPECT_GT(yellow, static_cast<int>(3 * kCm * 1.5 * kCm));
}

namespace {

const char *const kPageNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"";

// A styles part whose usual master page has a small page (10 by 8 cm, margins of 1 cm) and the
// footer AFooter (the inside of a paragraph).
// AStyles goes into office:styles, ALayout into the page layout's properties (attributes, then
// "|" and child elements).
std::string FooterStyles(const std::string &AFooter, const std::string &AStyles = "", const std::string &ALayout = "") {
  const size_t bar = ALayout.find('|');
  const std::string attrs = ALayout.substr(0, bar);
  const std::string children = bar == std::string::npos ? "" : ALayout.substr(bar + 1);
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") + kPageNs +
         "><office:styles>" + AStyles +
         "</office:styles><office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
         "fo:page-width=\"10cm\" fo:page-height=\"8cm\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" "
         "fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" " +
         attrs + ">" + children +
         "</style:page-layout-properties><style:header-style/><style:footer-style>"
         "<style:header-footer-properties fo:min-height=\"0.6cm\" fo:margin-top=\"0.2cm\"/></style:footer-style>"
         "</style:page-layout></office:automatic-styles><office:master-styles>"
         "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:footer><text:p>" +
         AFooter + "</text:p></style:footer></style:master-page></office:master-styles></office:document-styles>";
}

std::string PageContent(const std::string &ABody) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") + kPageNs +
         "><office:body><office:text>" + ABody + "</office:text></office:body></office:document-content>";
}

void WritePackage(const std::filesystem::path &AFile, const std::string &AContent, const std::string &AStyles) {
  TMemoryStream pkg;
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
      "<manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  MakePackage(pkg, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml", AContent},
                    {"styles.xml", AStyles},
                    {"META-INF/manifest.xml", manifest}});
  std::ofstream(AFile, std::ios::binary)
      .write(reinterpret_cast<const char *>(pkg.Memory()), static_cast<std::streamsize>(pkg.Size()));
}

// The runs of a paragraph: "F(PAGE)3" for a field run with its instruction and text, "T:x" for text.
std::string FieldShape(TKDNLogPara *APara) {
  std::string out;
  for (int i = 0; i < APara->Runs()->Count(); ++i) {
    TKDNCharRun *run = APara->Runs()->GetItems(i);
    if (!out.empty()) out += ' ';
    if (run->Type_() == acrtSimpleField)
      out += "F(" + StringToUTF8(static_cast<TKDNCharRunSimpleField *>(run)->SimpField()->InstrText()) + ")" +
             StringToUTF8(run->RawText());
    else
      out += "T:" + StringToUTF8(run->RawText());
  }
  return out;
}

std::vector<std::string> PdfPages(const std::filesystem::path &APdf) {
  return kdn::test::PdftotextLayoutPages(APdf);
}

}  // namespace

// A page number and a page count are fields of the page they show on, in a footer as in the body,
// showing the text they were saved with until laid out; the number of another page, or one moved
// by an offset, keeps its text.
TEST(ODTRead, PageNumbersAndCountsAreFields) {
  const struct {
    const char *Para;
    const char *Runs;
  } cases[] = {
      {"Page <text:page-number text:select-page=\"current\">3</text:page-number> of "
       "<text:page-count>5</text:page-count>",
       "T:Page  F(PAGE)3 T: of  F(NUMPAGES)5"},
      {"<text:page-number/> / <text:page-count/>", "F(PAGE) T: /  F(NUMPAGES)"},
      {"Next: <text:page-number text:select-page=\"next\">4</text:page-number>", "T:Next:  T:4"},
      {"Moved: <text:page-number text:page-adjust=\"2\">5</text:page-number>", "T:Moved:  T:5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Para);
    TLoaded loaded;
    loaded.Load(Content("", std::string("<text:p>") + c.Para + "</text:p>"));
    EXPECT_EQ(FieldShape(loaded.Para(0)), c.Runs);
  }
  // In a master page's footer.
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-fields");
  WritePackage(dir / "f.odt", PageContent("<text:p>Body</text:p>"),
               FooterStyles("Page <text:page-number>1</text:page-number> of <text:page-count>1</text:page-count>"));
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString((dir / "f.odt").string()));
  ASSERT_NE(doc.Footers()->Default_(), nullptr);
  EXPECT_EQ(FieldShape(doc.Footers()->Default_()->Paras()->GetParas(0)), "T:Page  F(PAGE)1 T: of  F(NUMPAGES)1");
  std::filesystem::remove_all(dir);
}

// A document of several pages whose footer was saved showing "Page 3 of 3": each page of our PDF
// says its own number and the count, as each page of LibreOffice's PDF of the same file does.
TEST(ODTRead, EachPageOfAFooterShowsItsOwnNumber) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-footer");
  std::string body;
  for (int i = 1; i <= 40; ++i) body += "<text:p>Line " + std::to_string(i) + " of the body text.</text:p>";
  const std::filesystem::path file = dir / "footer.odt";
  WritePackage(file, PageContent(body),
               FooterStyles("Page <text:page-number text:select-page=\"current\">3</text:page-number> of "
                            "<text:page-count>3</text:page-count>"));
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(file.string()));
  const std::filesystem::path ours = dir / "ours.pdf";
  KDNExportPDFToFile(&doc, UTF8ToString(ours.string()), TKDNPdfExportOptions());
  const std::vector<std::string> pages = PdfPages(ours);
  ASSERT_GE(pages.size(), 4u);
  for (size_t p = 0; p < pages.size(); ++p)
    EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size())), std::string::npos)
        << pages[p];
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("soffice"), "LibreOffice");
  kdn::test::CommandOutput("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                           " --headless --convert-to pdf --outdir '" + (dir / "lo").string() + "' '" + file.string() +
                           "' >/dev/null 2>&1");
  const std::vector<std::string> theirs = PdfPages(dir / "lo" / "footer.pdf");
  ASSERT_GE(theirs.size(), 4u);
  for (size_t p = 0; p < theirs.size(); ++p)
    EXPECT_NE(theirs[p].find("Page " + std::to_string(p + 1) + " of " + std::to_string(theirs.size())),
              std::string::npos)
        << theirs[p];
  std::filesystem::remove_all(dir);
}

namespace {

// Each page of a PDF as make_sections.py reads LibreOffice's: "page N W H HEADER | FOOTER" (the
// page's size in whole points, its words with "Head" in them, then those with "Foot").
std::vector<std::string> PageFacts(const std::filesystem::path &APdf) {
  const std::string info = kdn::test::CommandOutput("pdfinfo -f 1 -l 999 '" + APdf.string() + "' 2>/dev/null");
  const std::vector<std::string> pages = PdfPages(APdf);
  std::vector<std::string> out;
  const std::regex size("Page +(\\d+) size: +([\\d.]+) x ([\\d.]+) pts");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it) {
    const size_t page = std::stoul((*it)[1].str());
    std::string heads, feet;
    std::istringstream words(page <= pages.size() ? pages[page - 1] : std::string());
    for (std::string w; words >> w;) {
      if (std::regex_match(w, std::regex("\\w*Head\\w*"))) heads += (heads.empty() ? "" : " ") + w;
      if (std::regex_match(w, std::regex("\\w*Foot\\w*"))) feet += (feet.empty() ? "" : " ") + w;
    }
    out.push_back("page " + std::to_string(page) + " " + std::to_string(RoundHalfAway(std::stod((*it)[2].str()))) +
                  " " + std::to_string(RoundHalfAway(std::stod((*it)[3].str()))) + " " + heads + " | " + feet);
    // As the lines read: without blanks at their ends.
    while (out.back().back() == ' ') out.back().pop_back();
  }
  return out;
}

// Each section of a document as make_sections.py reads LibreOffice's DOCX: "section N W H numbers
// FORMAT START" (a page number's format not given is a decimal one).
std::vector<std::string> SectionFacts(TKDNLogDocEditor &ADoc) {
  std::vector<const TKDNSEP *> seps;
  for (int i = 0; i < ADoc.Paras()->Count(); ++i)
    if (auto *p = dynamic_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(i)); p && p->SEP()) seps.push_back(p->SEP());
  seps.push_back(ADoc.SEP());
  std::vector<std::string> out;
  for (size_t i = 0; i < seps.size(); ++i) {
    std::smatch m, fmt, start;
    std::string format = "decimal", from = "-";
    if (std::regex_search(seps[i]->FKeptXml, m, std::regex("<w:pgNumType([^>]*)/>"))) {
      const std::string attrs = m.str(1);
      if (std::regex_search(attrs, fmt, std::regex("w:fmt=\"(\\w+)\""))) format = fmt.str(1);
      if (std::regex_search(attrs, start, std::regex("w:start=\"(\\d+)\""))) from = start.str(1);
    }
    out.push_back("section " + std::to_string(i + 1) + " " + std::to_string(RoundHalfAway(seps[i]->GetPageWidth())) +
                  " " + std::to_string(RoundHalfAway(seps[i]->GetPageHeight())) + " numbers " + format + " " + from);
  }
  return out;
}

}  // namespace

// A paragraph or table whose style names a master page other than the one in force starts a
// section of that master page's page, headers, footers (a title page's too) and page numbering
// (LibreOffice's ODT of DOCX documents of two and three sections, made by
// Tests/data/odt/fixtures/make_sections.py): each page of our PDF has the size and shows the
// header and footer of LibreOffice's PDF of the file, each section keeps its page-number format
// and start as LibreOffice's DOCX of it does, and a DOCX save holds every section with its own
// headers. Before, only the first master page was read: every page had its size and headers.
TEST(ODTRead, LaterMasterPagesStartSectionsOfTheirOwn) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext") && kdn::test::HaveCommand("pdfinfo"), "poppler-utils");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-sections");
  for (const std::string name : {"sections-a", "sections-b"}) {
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/" + name + ".odt").string()));
    const std::filesystem::path pdf = dir / (name + ".pdf");
    KDNExportPDFToFile(&doc, UTF8ToString(pdf.string()), TKDNPdfExportOptions());
    EXPECT_EQ(PageFacts(pdf),
              NormalLines(kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/" + name + ".pages.txt"))));
    const std::vector<std::string> sections =
        NormalLines(kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/" + name + ".sections.txt")));
    EXPECT_EQ(SectionFacts(doc), sections);
    // Saved as DOCX and read back: the sections, and the pages they show.
    TReadBack saved(doc);
    EXPECT_EQ(SectionFacts(saved.Doc), sections);
    const std::filesystem::path back = dir / (name + "-back.pdf");
    KDNExportPDFToFile(&saved.Doc, UTF8ToString(back.string()), TKDNPdfExportOptions());
    EXPECT_EQ(PageFacts(back), PageFacts(pdf));
  }
  std::filesystem::remove_all(dir);
}

// Where sections begin: a paragraph or table whose style (automatic or named) names a master page
// other than the one in force, or the one in force with a new page number; after a table, the
// section before ends with an empty paragraph of its own (a section's end is a paragraph's). A
// style naming the master page in force without a number starts none.
TEST(ODTRead, SectionsBeginWhereStylesNameMasterPagesAnew) {
  const std::string named =
      "<style:style style:name=\"Restart\" style:family=\"table\" style:master-page-name=\"Standard\">"
      "<style:table-properties style:page-number=\"4\"/></style:style>"
      "<style:style style:name=\"Again\" style:family=\"paragraph\" style:master-page-name=\"Standard\">"
      "<style:paragraph-properties style:page-number=\"7\"/></style:style>"
      "<style:style style:name=\"Same\" style:family=\"paragraph\" style:master-page-name=\"Standard\"/>";
  const std::string table =
      "<table:table table:style-name=\"Restart\"><table:table-row><table:table-cell><text:p>Cell</text:p>"
      "</table:table-cell></table:table-row></table:table>";
  const struct {
    const char *Name;
    std::string Body;
    const char *Items;   // the body's items: a paragraph's text, "T" a table, "*" after the one ending a section
    const char *Starts;  // each section's page-number start, "-" where it counts on
  } cases[] = {
      {"a table, then a paragraph", "<text:p>One</text:p>" + table + "<text:p text:style-name=\"Again\">Two</text:p>",
       "One*|T|*|Two", "- 4 7"},
      {"the master page in force", "<text:p>One</text:p><text:p text:style-name=\"Same\">Two</text:p>", "One|Two", "-"},
      {"the master page in force, counted anew",
       "<text:p>One</text:p><text:p text:style-name=\"Same\">Two</text:p><text:p "
       "text:style-name=\"Again\">Three</text:p>",
       "One|Two*|Three", "- 7"},
  };
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-starts");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    WritePackage(dir / "s.odt", PageContent(c.Body), FooterStyles("Foot", named));
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadODT(&doc).LoadFromFile(UTF8ToString((dir / "s.odt").string()));
    std::string items, starts;
    auto start = [](const TKDNSEP *ASEP) {
      std::smatch m;
      return std::regex_search(ASEP->FKeptXml, m, std::regex("w:start=\"(\\d+)\"")) ? m.str(1) : std::string("-");
    };
    for (int i = 0; i < doc.Paras()->Count(); ++i) {
      TKDNLogParaItem *item = doc.Paras()->GetItems(i);
      items += i ? "|" : "";
      if (auto *p = dynamic_cast<TKDNLogPara *>(item)) {
        items += StringToUTF8(p->GetPlainText()) + (p->SEP() ? "*" : "");
        if (p->SEP()) starts += start(p->SEP()) + " ";
      } else {
        items += "T";
      }
    }
    starts += start(doc.SEP());
    EXPECT_EQ(items, c.Items);
    EXPECT_EQ(starts, c.Starts);
  }
  std::filesystem::remove_all(dir);
}

// Pictures are not read from ODT files: a file that shows one (in its text, on its pages or under
// them) says so, once; a file without pictures says nothing.
TEST(ODTRead, APictureLeftOutIsSaidOnce) {
  const std::string image =
      "<draw:frame svg:width=\"1cm\" svg:height=\"1cm\" text:anchor-type=\"as-char\"><draw:image "
      "xlink:href=\"Pictures/a.png\"/></draw:frame>";
  const std::string fillImage = "<draw:fill-image draw:name=\"bg\" xlink:href=\"Pictures/bg.png\"/>";
  const struct {
    const char *Name;
    std::string Body, Footer, Styles, Layout;
    int Warnings;
  } cases[] = {
      {"no picture", "<text:p>Text</text:p>", "Foot", "", "", 0},
      {"two in the text", "<text:p>a" + image + "b" + image + "</text:p>", "Foot", "", "", 1},
      {"in the footer", "<text:p>Text</text:p>", "Foot" + image, "", "", 1},
      {"under the page", "<text:p>Text</text:p>", "Foot", "",
       "|<style:background-image xlink:href=\"Pictures/bg.png\" xlink:type=\"simple\"/>", 1},
      {"under the page, its bytes inside", "<text:p>Text</text:p>", "Foot", "",
       "|<style:background-image><office:binary-data>iVBORw0K</office:binary-data></style:background-image>", 1},
      {"a page fill of a picture", "<text:p>Text</text:p>", "Foot", fillImage,
       "draw:fill=\"bitmap\" draw:fill-image-name=\"bg\"", 1},
      {"under the page and in the text", "<text:p>a" + image + "</text:p>", "Foot", "",
       "|<style:background-image xlink:href=\"Pictures/bg.png\"/>", 1},
      {"an empty background", "<text:p>Text</text:p>", "Foot", "", "|<style:background-image/>", 0},
  };
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-pictures");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    WritePackage(dir / "p.odt", PageContent(c.Body), FooterStyles(c.Footer, c.Styles, c.Layout));
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadODT(&doc).LoadFromFile(UTF8ToString((dir / "p.odt").string()));
    TStringList warnings;
    errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), c.Warnings);
    for (int i = 0; i < warnings.Count(); ++i)
      EXPECT_EQ(StringToUTF8(warnings[i]), "pictures are not read from ODT files");
  }
  std::filesystem::remove_all(dir);
}

TEST(ODTRead, TheDefaultParagraphStylesGiveTheDocumentsFontAndSize) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdffonts"), "poppler-utils");
  // The default paragraph style, then the usual one ("Standard") over it; a style names a font
  // face, whose family is the font, or writes the family out.
  struct TCase {
    const char *Faces, *Default, *Standard, *Font;
    double Size;
  } const cases[] = {
      {"<style:font-face style:name=\"Serif1\" svg:font-family=\"'Liberation Serif'\"/>",
       "style:font-name=\"Serif1\" fo:font-size=\"12pt\"", "", "Liberation Serif", 12},
      {"", "fo:font-family=\"'DejaVu Sans Mono', monospace\" fo:font-size=\"11pt\"", "fo:font-size=\"0.5cm\"",
       "DejaVu Sans Mono", 0.5 * 72 / 2.54},
      {"<style:font-face style:name=\"Serif1\" svg:font-family=\"'Liberation Serif'\"/>", "fo:font-size=\"9pt\"",
       "style:font-name=\"Serif1\"", "Liberation Serif", 9},
      {"", "", "", "Arial", 10},  // none given: the document's own defaults stay
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Default) + " / " + c.Standard);
    const std::string styles =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") + kNs +
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"><office:font-face-decls>" + c.Faces +
        "</office:font-face-decls><office:styles><style:default-style style:family=\"paragraph\">"
        "<style:paragraph-properties fo:margin-top=\"0cm\"/><style:text-properties " +
        c.Default +
        "/></style:default-style><style:style style:name=\"Standard\" style:family=\"paragraph\">"
        "<style:text-properties " +
        c.Standard + "/></style:style></office:styles></office:document-styles>";
    TMemoryStream pkg;
    MakePackage(pkg, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                      {"content.xml", Content("", "<text:p>Body text.</text:p>")},
                      {"styles.xml", styles}});
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadODT(&doc).LoadFromStream(&pkg);
    EXPECT_EQ(StringToUTF8(doc.MasterCHP()->FFontName), c.Font);
    EXPECT_NEAR(doc.MasterCHP()->FSize, c.Size, 1e-9);
    if (c.Font != std::string("Liberation Serif")) continue;
    // The body text is set in that font in the PDF.
    const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-default-font");
    KDNExportPDFToFile(&doc, UTF8ToString((dir / "f.pdf").string()), TKDNPdfExportOptions());
    const std::string fonts = kdn::test::CommandOutput("pdffonts '" + (dir / "f.pdf").string() + "'");
    std::filesystem::remove_all(dir);
    EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("LiberationSans"), std::string::npos) << fonts;
  }
}

TEST(ODTRead, ANotesMarkStandsApartFromItsText) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  // The footnote's paragraph style hangs its first line 0.5 cm; the endnote's gives no indent.
  const std::string styles =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") + kNs +
      "><office:styles><style:style style:name=\"Footnote\" style:family=\"paragraph\"><style:paragraph-properties "
      "fo:margin-left=\"0.5cm\" fo:text-indent=\"-0.5cm\"/></style:style></office:styles></office:document-styles>";
  const std::string body =
      "<text:p>Body<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
      "<text:p text:style-name=\"Footnote\">Hanging note</text:p></text:note-body></text:note> and"
      "<text:note text:note-class=\"endnote\"><text:note-citation>i</text:note-citation><text:note-body>"
      "<text:p>Plain note</text:p></text:note-body></text:note>.</text:p>";
  TMemoryStream pkg;
  MakePackage(pkg, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml", Content("", body)},
                    {"styles.xml", styles}});
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromStream(&pkg);
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-note-marks");
  KDNExportPDFToFile(&doc, UTF8ToString((dir / "f.pdf").string()), TKDNPdfExportOptions());
  const std::string bbox = kdn::test::CommandOutput("pdftotext -bbox '" + (dir / "f.pdf").string() + "' -");
  std::filesystem::remove_all(dir);
  // The words of the PDF with their left and right edges, in reading order.
  struct TWord {
    double Left, Right;
    std::string Text;
  };
  std::vector<TWord> words;
  for (size_t at = bbox.find("<word "); at != std::string::npos; at = bbox.find("<word ", at + 1)) {
    TWord w{};
    char text[64] = {};
    if (std::sscanf(bbox.c_str() + at, "<word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\" yMax=\"%*f\">%63[^<]", &w.Left,
                    &w.Right, text) == 3) {
      w.Text = text;
      words.push_back(w);
    }
  }
  struct TCase {
    const char *Word, *Mark;
    double MinGap, MaxGap;  // from the mark's left edge to the word's
  } const cases[] = {
      {"Hanging", "1", 0.5 * 72 / 2.54 - 1, 0.5 * 72 / 2.54 + 1},
      {"Plain", "i", 8, 72},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Word);
    size_t i = 0;
    while (i < words.size() && words[i].Text != c.Word) ++i;
    ASSERT_TRUE(i > 0 && i < words.size()) << bbox;
    EXPECT_EQ(words[i - 1].Text, c.Mark) << "the mark runs into the note's text";
    const double gap = words[i].Left - words[i - 1].Left;
    EXPECT_GE(gap, c.MinGap);
    EXPECT_LE(gap, c.MaxGap);
  }
}

// A reference that shows a list item's number prints it as LibreOffice's PDF of the same file does,
// whatever the label closes with, though the kept result holds the whole label: never the label's
// period and then the text's own. The package and LibreOffice's PDF text are made by
// Tests/data/odt/fixtures/make_fixtures.py.
TEST(ODTRead, AReferenceToAListItemShowsItsNumberAsLibreOfficeDoes) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  // The paragraphs that hold the references (the list items are labelled by the layout).
  auto referenceLines = [](const std::string &AText) {
    std::vector<std::string> lines;
    for (const std::string &line : NormalLines(AText))
      for (const char *start : {"See item", "Its text", "The mark"})
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> expected =
      referenceLines(kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/references.pdf.txt")));
  ASSERT_EQ(expected.size(), 8u);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/references.odt").string()));
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-references");
  KDNExportPDFToFile(&doc, UTF8ToString((dir / "f.pdf").string()), TKDNPdfExportOptions());
  std::string ours;
  for (const std::string &page : PdfPages(dir / "f.pdf")) ours += page;
  std::filesystem::remove_all(dir);
  EXPECT_EQ(referenceLines(ours), expected);
}

namespace {

// The comments and bookmarks LibreOffice finds in an ODT package (Tests/data/odt/marks.py).
std::vector<std::string> MarksOf(const std::filesystem::path &AOdt) {
  return NormalLines(kdn::test::CommandOutput("/usr/bin/python3 '" + kdn::test::DataFile("odt/marks.py").string() +
                                              "' '" + AOdt.string() + "'"));
}

std::string CommentLines(TKDNComment *AComment) {
  std::string s;
  for (int i = 0; i < AComment->Text()->Count(); ++i) s += (i ? "/" : "") + StringToUTF8(AComment->Text()->Strings(i));
  return s;
}

}  // namespace

// Comments (at a point and on a range), bookmarks (at a point and over two paragraphs) and a
// cross-reference to one are the document's; our DOCX save of them is read by LibreOffice as it
// reads the ODT file itself. The
// package is LibreOffice's, made by Tests/data/odt/fixtures/make_fixtures.py.
TEST(ODTRead, CommentsAndBookmarksLastThroughADocxSave) {
  const std::filesystem::path fixture = kdn::test::DataFile("odt/fixtures/comments.odt");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(fixture.string()));
  ASSERT_EQ(doc.Comments()->Count(), 2);
  TKDNComment *first = doc.Comments()->Items(0), *second = doc.Comments()->Items(1);
  EXPECT_EQ(StringToUTF8(first->Author()), "Ann Writer");
  EXPECT_EQ(CommentLines(first), "First comment/on two lines");
  EXPECT_NEAR(first->DateTime(), 45356.430902777, 1e-6);  // 2024-03-05 10:20:30
  EXPECT_FALSE(first->Selection()->IsRange());
  EXPECT_EQ(StringToUTF8(second->Author()), "Bob Reviewer");
  EXPECT_EQ(CommentLines(second), "About the range");
  EXPECT_EQ(StringToUTF8(second->Selection()->GetPlainText()), "commented words");
  ASSERT_EQ(doc.Bookmarks()->Count(), 2);
  ASSERT_NE(doc.Bookmarks()->Find(u"Point"), nullptr);
  EXPECT_FALSE(doc.Bookmarks()->Find(u"Point")->Selection()->IsRange());
  ASSERT_NE(doc.Bookmarks()->Find(u"Span"), nullptr);
  EXPECT_TRUE(doc.Bookmarks()->Find(u"Span")->Selection()->IsRange());
  // The marks take no text of the paragraphs.
  EXPECT_EQ(StringToUTF8(doc.Paras()->GetParas(0)->GetPlainText()), "Alpha beta gamma.");
  EXPECT_EQ(StringToUTF8(doc.Paras()->GetParas(1)->GetPlainText()), "The commented words end here.");
  // The cross-reference is a field that leads to the bookmark, showing the text it was saved with.
  TKDNLogPara *see = doc.Paras()->GetParas(5);
  EXPECT_EQ(StringToUTF8(see->GetPlainText()), "See the range starts here and ends here.");
  TKDNComplexField *ref = nullptr;
  for (int r = 0; r < see->Runs()->Count() && !ref; ++r)
    if (auto *linked = dynamic_cast<TKDNCharRunLinked *>(see->Runs()->GetItems(r))) ref = linked->AsComplex();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(StringToUTF8(ref->InstrText()), "REF Span \\h");

  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("python3"), "python3");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-marks");
  TKDNWriteDOCX(&doc).SaveToFile(UTF8ToString((dir / "ours.docx").string()));
  kdn::test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                           (dir / "profile").string() +
                           " --headless --norestore --convert-to odt ours.docx >/dev/null 2>&1");
  const std::vector<std::string> expected = MarksOf(fixture);
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(MarksOf(dir / "ours.odt"), expected);
  std::filesystem::remove_all(dir);
}

// Each mark keeps to what the file gives it: a comment's lines with the text's blank rule, a range
// only within the story it began in, a repeated name as one bookmark, an end without a start as
// nothing.
TEST(ODTRead, MarksKeepToTheirStories) {
  const std::string notes =
      " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\">";
  auto load = [&](TLoaded &AInto, const std::string &ABody) {
    std::string content = Content("", ABody);
    content.replace(content.find('>', content.find("<office:document-content")), 1, notes);
    AInto.Load(content);
  };
  {
    TLoaded d;
    load(d,
         "<text:p>One<office:annotation><dc:creator> Ann </dc:creator><meta:creator-initials>AW</meta:creator-initials>"
         "<text:p>  lead  <text:span>and</text:span><text:s text:c=\"2\"/>two<text:tab/>tab<text:line-break/>"
         "next</text:p><text:p/><office:annotation><dc:creator>Inner</dc:creator></office:annotation></"
         "office:annotation>"
         " two</text:p>");
    ASSERT_EQ(d.Doc.Comments()->Count(), 1);
    TKDNComment *c = d.Doc.Comments()->Items(0);
    EXPECT_EQ(StringToUTF8(c->Author()), "Ann");
    EXPECT_EQ(StringToUTF8(c->Initials()), "AW");
    EXPECT_EQ(CommentLines(c), "lead and  two\ttab/next/");
    EXPECT_EQ(d.Text(0), "One two");
  }
  {
    // A range whose end stands in a note, a bookmark begun in a note and ended in the body, an end
    // never begun, a name given twice, and marks in a table's cell and in a heading.
    TLoaded d;
    load(
        d,
        "<text:h>Head<text:bookmark text:name=\"InHeading\"/></text:h>"
        "<text:p>A<office:annotation office:name=\"n\"><dc:creator>X</dc:creator><text:p>c</text:p>"
        "</office:annotation>b<text:note text:note-class=\"footnote\"><text:note-body><text:p>in note"
        "<office:annotation-end office:name=\"n\"/><text:bookmark-start text:name=\"Cross\"/></text:p>"
        "</text:note-body></text:note>c<text:bookmark-end text:name=\"Cross\"/><text:bookmark-end text:name=\"Never\"/>"
        "<text:bookmark-start text:name=\"Twice\"/>d<text:bookmark-end text:name=\"Twice\"/>"
        "<text:bookmark text:name=\"Twice\"/></text:p>"
        "<table:table><table:table-row><table:table-cell><text:p>cell<text:bookmark-start text:name=\"Cell\"/>x"
        "<text:bookmark-end text:name=\"Cell\"/></text:p></table:table-cell></table:table-row></table:table>");
    ASSERT_EQ(d.Doc.Comments()->Count(), 1);
    EXPECT_FALSE(d.Doc.Comments()->Items(0)->Selection()->IsRange());
    EXPECT_EQ(d.Doc.Bookmarks()->Count(), 4);
    for (const char16_t *name : {u"InHeading", u"Cross", u"Twice", u"Cell"})
      EXPECT_NE(d.Doc.Bookmarks()->Find(name), nullptr) << StringToUTF8(name);
    EXPECT_FALSE(d.Doc.Bookmarks()->Find(u"Cross")->Selection()->IsRange());
    EXPECT_EQ(StringToUTF8(d.Doc.Bookmarks()->Find(u"Twice")->Selection()->GetPlainText()), "d");
    EXPECT_EQ(StringToUTF8(d.Doc.Bookmarks()->Find(u"Cell")->Selection()->GetPlainText()), "x");
    EXPECT_EQ(d.Text(1), "Abcd");
  }
}

namespace {

// The paragraphs' texts of AParas, a table's cells' in order, joined by " | ".
std::string StoryLine(TKDNLogParas *AParas) {
  std::string out;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    std::string text;
    if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      text = StringToUTF8(para->GetPlainText());
    } else if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      for (int r = 0; r < table->Rows()->Count(); ++r)
        for (int c = 0; c < table->Rows()->Items(r)->Count(); ++c) {
          const std::string cell = StoryLine(table->Rows()->Items(r)->Cells(c)->Paras());
          text += (text.empty() ? "" : " | ") + cell;
        }
    }
    out += (out.empty() ? "" : " | ") + text;
  }
  return out;
}

}  // namespace

// LibreOffice writes a word processor's text box as a custom shape holding its text (paragraphs,
// and tables in its extension's names) without a text box element: each is a text box of its own
// text at its anchor, as LibreOffice reads it (before, their text and tables were lost). The files
// are LibreOffice's of a DOCX (Tests/data/odt/fixtures/make_from_docx.py).
TEST(ODTRead, CustomShapesAreTextBoxesOfTheirText) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/shapes.odt").string()));
  std::string ours;
  for (int i = 0; i < doc.Paras()->Count(); ++i) {
    TKDNLogPara *p = doc.Paras()->GetParas(i);
    for (int k = 0; p->Graphics() && k < p->Graphics()->Count(); ++k)
      if (TKDNLogDocEditor *box = BoxDoc(p->Graphics()->GetItems(k))) ours += StoryLine(box->Paras()) + "\n";
  }
  EXPECT_EQ(ours, kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/shapes.lo.txt")));
  // The shapes' text is no text of the body, which keeps the anchors' words.
  std::string body;
  for (int i = 0; i < doc.Paras()->Count(); ++i)
    if (TKDNLogPara *p = doc.Paras()->GetParas(i)) body += StringToUTF8(p->GetPlainText()) + "\n";
  EXPECT_EQ(body.find("Box"), std::string::npos) << body;
  EXPECT_NE(body.find("Anchor one"), std::string::npos) << body;
  EXPECT_NE(body.find("Anchor two"), std::string::npos) << body;
}

// Groups of text boxes (LibreOffice's "draw:g" of custom shapes, nested too; made by
// Tests/data/odt/fixtures/make_from_docx.py) are the boxes LibreOffice reads, each with its words
// and tables, anchored where the group is; the members of a group placed by the margin's edges
// stand each at its own offset within it (before, a group was dropped whole with its words).
TEST(ODTRead, GroupsOfTextBoxesAreTheirBoxes) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/groups.odt").string()));
  std::string ours;
  std::vector<const TKDNGraphicShape *> first;
  for (int i = 0; i < doc.Paras()->Count(); ++i) {
    TKDNLogPara *p = doc.Paras()->GetParas(i);
    for (int k = 0; p->Graphics() && k < p->Graphics()->Count(); ++k)
      if (TKDNLogDocEditor *box = BoxDoc(p->Graphics()->GetItems(k))) {
        ours += StoryLine(box->Paras()) + "\n";
        if (i == 0) first.push_back(dynamic_cast<const TKDNGraphicShape *>(p->Graphics()->GetItems(k)));
      }
  }
  EXPECT_EQ(ours, kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/groups.lo.txt")));
  // The first group: in front of the text at the margin's right, its boxes one inch apart.
  ASSERT_EQ(first.size(), 2u);
  for (const TKDNGraphicShape *g : first) {
    EXPECT_EQ(g->FWrap, agowInFront);
    EXPECT_EQ(g->FHorizPos, agohpRight);
    EXPECT_EQ(g->FHorizPosRel, agohprMargin);
  }
  EXPECT_NEAR(first[1]->FPosTop - first[0]->FPosTop, 72, 0.5);
  // The boxes' words are no text of the body, which keeps the anchors' words.
  std::string body;
  for (int i = 0; i < doc.Paras()->Count(); ++i) body += StringToUTF8(doc.Paras()->GetParas(i)->GetPlainText()) + "\n";
  for (const char *words : {"GroupTop", "GroupLower", "GroupCell", "Inner"})
    EXPECT_EQ(body.find(words), std::string::npos) << body;
  for (const char *words : {"FirstGroupAnchor", "SecondGroupAnchor"})
    EXPECT_NE(body.find(words), std::string::npos) << body;
}

// Tracked changes of paragraph marks and of formatting are the file's as LibreOffice reads them
// (Tests/data/odt/fixtures/make_from_docx.py): an insertion going on past a paragraph's end inserted
// its mark, a deletion holding paragraphs deleted the marks between them, and a formatting change
// marks its runs (before, the marks were taken as they stand, so rejecting all no longer gave the
// original, and formatting changes were dropped); a comment the file says is resolved is so.
TEST(ODTRead, TrackedMarksAndFormattingAreTheFilesChanges) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/tracked.odt").string()));
  std::string paras, formats;
  for (int i = 0; i < doc.Paras()->Count(); ++i) {
    TKDNLogPara *p = doc.Paras()->GetParas(i);
    paras += "para " + StringToUTF8(p->GetPlainText());
    if (TKDNRevisionData *mark = p->MarkRevision())
      paras += std::string(": mark ") + (mark->FRevType == artInsert ? "inserted" : "deleted") + " by " +
               StringToUTF8(mark->FAuthor);
    paras += "\n";
    for (int r = 0; r < p->Runs()->Count(); ++r) {
      TKDNCharRun *run = p->Runs()->GetItems(r);
      if (TKDNRevisionDataCHPX *change = run->FCHPX ? run->FCHPX->GetRevision() : nullptr)
        formats += "format " + StringToUTF8(run->GetPlainText()) + " by " + StringToUTF8(change->FAuthor) + "\n";
    }
  }
  // Each comment, and whether it is resolved (before, none was).
  std::string comments;
  for (int i = 0; i < doc.Comments()->Count(); ++i) {
    TKDNComment *c = doc.Comments()->GetItems(i);
    std::string text = StringToUTF8(c->Text()->Text());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    comments += "comment " + text + (c->Done() ? " resolved" : "") + "\n";
  }
  EXPECT_EQ(paras + formats + comments, kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/tracked.lo.txt")));
}

// Paragraphs take their margins and first-line indents from the named styles they name, through
// the styles those rest on, or from their automatic style over them: each line starts where it
// starts in LibreOffice's PDF of the file, and breaks after the same word (the right margin).
// The package and LibreOffice's line starts are made by Tests/data/odt/fixtures/make_indents.py.
TEST(ODTRead, NamedParagraphStylesGiveTheirIndentsThroughTheirParents) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/indents.odt").string()));
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-odt-indents");
  KDNExportPDFToFile(&doc, UTF8ToString((dir / "f.pdf").string()), TKDNPdfExportOptions());
  const std::string bbox = kdn::test::CommandOutput("pdftotext -bbox-layout '" + (dir / "f.pdf").string() + "' -");
  std::filesystem::remove_all(dir);
  // Each line's first word and its left edge.
  std::vector<std::pair<std::string, double>> ours;
  for (size_t at = bbox.find("<line "); at != std::string::npos; at = bbox.find("<line ", at + 1)) {
    const size_t word = bbox.find("<word ", at);
    double left = 0;
    char text[64] = {};
    if (word != std::string::npos &&
        std::sscanf(bbox.c_str() + word, "<word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%*f\" yMax=\"%*f\">%63[^<]", &left,
                    text) == 2)
      ours.emplace_back(text, left);
  }
  std::istringstream expected(kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/indents.lo.txt")));
  size_t i = 0;
  for (std::string word; expected >> word; ++i) {
    double left = 0;
    expected >> left;
    SCOPED_TRACE(word);
    ASSERT_LT(i, ours.size()) << bbox;
    EXPECT_EQ(ours[i].first, word);
    EXPECT_NEAR(ours[i].second, left, 1.5);
  }
  EXPECT_EQ(i, ours.size());
}

namespace {

std::string Trimmed(const String &AText) {
  return StringToUTF8(Trim(AText));
}

// The complex fields of a paragraph, each once, in the order they begin.
std::vector<TKDNComplexField *> FieldsOf(TKDNLogPara *APara) {
  std::vector<TKDNComplexField *> out;
  for (int r = 0; r < APara->Runs()->Count(); ++r)
    if (auto *linked = dynamic_cast<TKDNCharRunLinked *>(APara->Runs()->GetItems(r));
        linked && linked->LinkedType() == acrltComplexField)
      if (TKDNComplexField *f = linked->AsComplex(); f && std::find(out.begin(), out.end(), f) == out.end())
        out.push_back(f);
  return out;
}

// What the document read holds beyond its text, in the lines make_setup.py takes from LibreOffice's
// reading: notes, the page setup, cells' directions, properties, entries, controls and drawn
// words.
std::vector<std::string> SetupFacts(TKDNLogDocEditor &ADoc) {
  std::vector<std::string> out;
  auto graphics = [&](TKDNLogPara *APara, auto AEach) {
    for (int r = 0; r < APara->Runs()->Count(); ++r)
      if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(APara->Runs()->GetItems(r))) AEach(g->Graphic());
    for (int k = 0; APara->Graphics() && k < APara->Graphics()->Count(); ++k) AEach(APara->Graphics()->GetItems(k));
  };
  auto words = [&](const TKDNGraphicObj *AObj) {
    if (auto *shape = dynamic_cast<const TKDNGraphicShape *>(AObj); shape && !shape->FTextPath.empty())
      out.push_back(std::string(shape->FIsWatermark ? "watermark " : "wordart ") + StringToUTF8(shape->FTextPath));
  };
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) {
    TKDNLogParaItem *item = ADoc.Paras()->GetItems(i);
    if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      for (int r = 0; r < table->Rows()->Count(); ++r)
        for (int c = 0; c < table->Rows()->Items(r)->Count(); ++c) {
          TKDNTableCell *cell = table->Rows()->Items(r)->Cells(c);
          if (const uint8_t d = cell->Props()->FTextDirection; d == 1 || d == 2)
            out.push_back("cell-direction " + StringToUTF8(cell->Paras()->GetPlainText()) +
                          (d == 1 ? " tbRl" : " btLr"));
        }
      continue;
    }
    auto *para = dynamic_cast<TKDNLogPara *>(item);
    if (!para) continue;
    TKDNCharRuns *runs = para->Runs();
    for (int r = 0; r < runs->Count(); ++r) {
      auto *ref = dynamic_cast<TKDNCharRunFootnote *>(runs->GetItems(r));
      if (!ref || !ref->IsRef() || !ref->Footnote()) continue;
      // The note's words after its own mark (which its text holds) and the blank or tab after it.
      std::string text = StringToUTF8(ref->Footnote()->PlainText());
      const std::string mark =
          ref->FCustomMark && r + 1 < runs->Count() ? StringToUTF8(runs->GetItems(r + 1)->GetText()) : "";
      if (!mark.empty() && text.starts_with(mark)) text = text.substr(mark.size());
      text = Trimmed(UTF8ToString(text));
      out.push_back("note " + (ref->FCustomMark ? mark : std::to_string(ref->Footnote()->ShownIndex() + 1)) + " " +
                    text);
    }
    for (TKDNComplexField *f : FieldsOf(para)) {
      const std::string instr = StringToUTF8(f->InstrText());
      std::smatch m;
      if (std::regex_search(instr, m, std::regex("^ *(TC|XE) +\"([^\"]*)\"")))
        out.push_back("field " + m.str(1) + " " + m.str(2));
      if (f->Type_() == acftFormCheckBox)
        out.push_back(std::string("form-checkbox ") + (f->AsCheckBox()->Checked() ? "on" : "off"));
    }
    std::string before;
    for (int r = 0; r < runs->Count(); ++r) {
      TKDNCharRun *run = runs->GetItems(r);
      const String control = run->CHPX() && run->CHPX()->Find(kdciContentControl) >= 0
                                 ? run->CHPX()->GetAsString(kdciContentControl)
                                 : String();
      if (control.find(u"<w14:checkbox") != String::npos) {
        const bool on = control.find(u"<w14:checked w14:val=\"1\"") != String::npos;
        out.push_back("checkbox " + Trimmed(UTF8ToString(before)) + (on ? " on" : " off"));
        break;
      }
      before += StringToUTF8(run->GetText());
    }
    graphics(para, words);
  }
  for (TKDNLogDocEditor *header : {ADoc.Headers()->Default_(), ADoc.Headers()->First(), ADoc.Headers()->Even()})
    for (int i = 0; header && i < header->Paras()->Count(); ++i)
      if (auto *para = dynamic_cast<TKDNLogPara *>(header->Paras()->GetItems(i))) graphics(para, words);
  const std::string kept = ADoc.SEP()->FKeptXml;
  std::smatch m;
  if (std::regex_search(kept, m, std::regex("<w:pgNumType([^>]*)/>"))) {
    std::smatch fmt, start;
    const std::string attrs = m.str(1);
    std::string line = "page-numbers ";
    line += std::regex_search(attrs, fmt, std::regex("w:fmt=\"(\\w+)\"")) ? fmt.str(1) : "decimal";
    if (std::regex_search(attrs, start, std::regex("w:start=\"(\\d+)\""))) line += " " + start.str(1);
    out.push_back(line);
  }
  if (ADoc.DOP()->FMirrorMargins) out.push_back("mirrored");
  const std::regex border("<w:(top|left|bottom|right) w:val=\"(\\w+)\"[^>]*?w:color=\"(\\w+)\"");
  for (auto it = std::sregex_iterator(kept.begin(), kept.end(), border); it != std::sregex_iterator(); ++it)
    out.push_back("page-border " + (*it).str(1) + " " + (*it).str(2) + " " + (*it).str(3));
  out.push_back("text-left " + std::to_string(RoundHalfAway(ADoc.SEP()->GetMargLeft())));
  const TKDNDocumentProperties *p = ADoc.DocumentProps();
  std::string keywords;
  {
    const std::string tags = StringToUTF8(p->FTags);
    const std::regex parts("[^,; ]+");
    for (auto it = std::sregex_iterator(tags.begin(), tags.end(), parts); it != std::sregex_iterator(); ++it)
      keywords += (keywords.empty() ? "" : " ") + it->str();
  }
  for (const auto &[name, value] : {std::pair<const char *, std::string>{"title", Trimmed(p->FTitle)},
                                    {"subject", Trimmed(p->FSubject)},
                                    {"creator", Trimmed(p->FAuthor)},
                                    {"keywords", keywords},
                                    {"description", Trimmed(p->FComment)},
                                    {"lastModifiedBy", Trimmed(p->FLastModifiedBy)}})
    if (!value.empty()) out.push_back(std::string("property ") + name + " " + value);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// What a page, a note, a cell, the document's properties, index entries, controls and drawn words
// hold beyond their text is read as LibreOffice reads it (Tests/data/odt/fixtures/make_setup.py,
// two packages of each kind): a note's own mark stands in its text and takes no number, the
// page-number format and restart, mirrored margins and page borders are the section's (the text
// inside the border and its room), a cell's text runs up or down, the meta part's title, subject,
// author and keywords, TC and XE entries of both forms, check-box controls and form check boxes
// with their state, WordArt in the text and a watermark behind a header's. Before, each was
// dropped or read as plain text.
TEST(ODTRead, PageNotesCellsPropertiesEntriesControlsAndWordArtAreLibreOfficesReading) {
  for (const char *name : {"setup-a", "setup-b"}) {
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadODT(&doc).LoadFromFile(
        UTF8ToString(kdn::test::DataFile(std::string("odt/fixtures/") + name + ".odt").string()));
    std::vector<std::string> expected =
        NormalLines(kdn::test::ReadFileBytes(kdn::test::DataFile(std::string("odt/fixtures/") + name + ".lo.txt")));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SetupFacts(doc), expected);
  }
}

namespace {

// The form fields of a document's body, in the lines make_forms.py takes from LibreOffice's reading:
// "text NAME TEXT", "checkbox NAME on|off", "list NAME ENTRY,ENTRY... CHOSEN".
std::vector<std::string> FormFacts(TKDNLogDocEditor &ADoc) {
  std::vector<std::string> out;
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(i));
    if (!para) continue;
    for (TKDNComplexField *f : FieldsOf(para)) {
      const std::string name = StringToUTF8(f->Name());
      if (f->Type_() == acftFormCheckBox) {
        out.push_back("checkbox " + name + (f->AsCheckBox()->Checked() ? " on" : " off"));
      } else if (f->Type_() == acftFormList) {
        std::string entries;
        TStringList *values = f->AsComboBox()->Values();
        for (int k = 0; k < values->Count(); ++k) entries += (k ? "," : "") + StringToUTF8(values->Strings(k));
        out.push_back("list " + name + " " + entries + " " + StringToUTF8(f->AsComboBox()->Text()));
      } else if (f->Type_() == acftFormText) {
        // The field's text: the runs between the marker after its begin marker (its result's start)
        // and the next one (its end).
        std::string text;
        int marks = 0;
        for (int r = 0; r < para->Runs()->Count() && marks < 3; ++r) {
          TKDNCharRun *run = para->Runs()->GetItems(r);
          auto *linked = dynamic_cast<TKDNCharRunLinked *>(run);
          if (linked && (marks > 0 || linked->AsComplex() == f))
            ++marks;
          else if (marks == 2)
            text += StringToUTF8(run->GetText());
        }
        out.push_back("text " + name + " " + text);
      }
    }
  }
  return out;
}

}  // namespace

// Controls of the text's forms (draw:control bound to a text field, check box or list of
// office:forms) and form fields of text (a range from a start mark to an end mark) are the model's
// form fields of their kinds with their names, texts, states, entries and chosen entry, as
// LibreOffice reads them (Tests/data/odt/fixtures/make_forms.py); the words around them stay, and a
// DOCX save keeps them (before, controls were dropped with what they held and a form field of text
// was read as plain text).
TEST(ODTRead, FormControlsAndTextFieldsAreFormFields) {
  for (const std::string name : {"controls-a", "controls-b", "textfields"}) {
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadODT(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("odt/fixtures/" + name + ".odt").string()));
    const std::vector<std::string> expected =
        NormalLines(kdn::test::ReadFileBytes(kdn::test::DataFile("odt/fixtures/" + name + ".lo.txt")));
    EXPECT_EQ(FormFacts(doc), expected);
    // The words before and after each control or field are the paragraph's.
    const std::vector<std::string> lines = FileLines(doc);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("Type ") || lines.front().starts_with("City ")) << lines.front();
    EXPECT_NE(lines.front().find(name == "textfields" ? " Entries" : " here"), std::string::npos) << lines.front();
    TReadBack saved(doc);
    EXPECT_EQ(FormFacts(saved.Doc), expected);
  }
}

// The runs of a content control keep it for a save; a note written inside the control is no part
// of it: its text keeps no control (before, the note's runs took the control around its mark).
TEST(ODTRead, AControlsRunsKeepItAndANoteInsideItDoesNot) {
  auto note = [](const char *AId, const char *AWords) {
    return std::string("<text:note text:id=\"") + AId + "\" text:note-class=\"footnote\"><text:note-citation>1" +
           "</text:note-citation><text:note-body><text:p>" + AWords + "</text:p></text:note-body></text:note>";
  };
  TLoaded d;
  d.Load(Content("", "<text:p>Before <loext:content-control loext:checkbox=\"true\" loext:checked=\"true\">\u2612" +
                         note("n1", "FirstNoteWords") + "</loext:content-control></text:p>" +
                         "<text:p>Named <loext:content-control loext:alias=\"Holder\">Held" +
                         note("n2", "SecondNoteWords") + " after</loext:content-control></text:p>"));
  auto control = [](TKDNCharRun *ARun) {
    return ARun->CHPX() && ARun->CHPX()->Find(kdciContentControl) >= 0
               ? StringToUTF8(ARun->CHPX()->GetAsString(kdciContentControl))
               : std::string();
  };
  // The controls' own text, and what each holds.
  const std::vector<std::pair<std::string, std::string>> held = {{"\u2612", "<w14:checked w14:val=\"1\""},
                                                                 {"Held", "<w:alias w:val=\"Holder\""}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    bool seen = false;
    for (int r = 0; r < d.Para(i)->Runs()->Count(); ++r)
      if (TKDNCharRun *run = d.Para(i)->Runs()->GetItems(r); run->GetText() == UTF8ToString(held[i].first)) {
        seen = true;
        EXPECT_NE(control(run).find(held[i].second), std::string::npos) << control(run);
      }
    EXPECT_TRUE(seen);
  }
  TKDNLogParas *notes = d.Doc.Footnotes()->Paras();
  ASSERT_EQ(notes->Count(), 2);
  for (int i = 0; i < notes->Count(); ++i) {
    TKDNLogPara *para = notes->GetParas(i);
    EXPECT_NE(StringToUTF8(para->GetPlainText()).find("NoteWords"), std::string::npos);
    for (int r = 0; r < para->Runs()->Count(); ++r) EXPECT_EQ(control(para->Runs()->GetItems(r)), "") << i << " " << r;
  }
}
