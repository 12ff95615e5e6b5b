// What a Word 97-2003 file holds beyond its words, kept in the model: page breaks before
// paragraphs, tab stops and the default tab's width, tables left of the margin, style names,
// bookmarks, comment ranges and the fields in comments, and the headers and footers each section
// names. The files and LibreOffice's words are made by Tests/data/doc/kept/make_kept.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocRead.h"
#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TDocBuilder;
namespace fs = std::filesystem;

namespace {

// A fixture of doc/kept read into an editor.
struct TKeptDoc : test::TDocRead {
  explicit TKeptDoc(const std::string &AName) : TDocRead(test::DataFile("doc/kept/" + AName + ".doc")) {}
};

// A word with a leader in it ("one....7"): the words a leader joins differ between PDFs.
bool HasLeader(const std::string &AText) {
  return AText.find("...") != std::string::npos || AText.find("---") != std::string::npos;
}

std::string Plain(TKDNFieldSelection *ASelection) {
  return ASelection ? StringToUTF8(ASelection->GetPlainText()) : "(none)";
}

}  // namespace

// Each word of our PDF stands on LibreOffice's page at LibreOffice's place:
// - breaks: paragraphs that start a page of their own, by their own property and by their style's
//   (before, all stood on one page);
// - tabs: a tab on the default stops of half an inch (before, 65.2 points), right-aligned stops
//   (before, none were read), a table an inch left of the margin (before, moved to the margin);
// - keep: a paragraph kept with the table after it goes to the table's page (before, the property
//   was not read: it stayed at the foot of the page before);
// - sections: a footer as low as LibreOffice sets it (before, a line higher: the mark that ends
//   each story was read as a paragraph of it).
TEST(ReadDOCKept, WordsStandWhereLibreOfficePutsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-kept-");
  for (const char *name : {"breaks", "tabs", "keep", "sections"}) {
    SCOPED_TRACE(name);
    TKeptDoc d(name);
    const fs::path ours = dir / (std::string(name) + ".pdf");
    KDNExportPDFToFile(d.Doc.get(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    std::vector<test::TPlacedWord> got = test::PlacedWordsOfPdf(ours);
    std::vector<test::TPlacedWord> want =
        test::PlacedWords(test::ReadFileBytes(test::DataFile(std::string("doc/kept/") + name + ".bbox.html")));
    // The words a leader joins are seen apart: by the model below.
    const auto leader = [](const test::TPlacedWord &w) {
      return HasLeader(w.Text) || w.Text == "one" || w.Text == "Fee";
    };
    std::erase_if(got, leader);
    std::erase_if(want, leader);
    // Which footer a section's first page shows is the layout's (it gives the document's first
    // page the first page's footer): the footers of the last page only.
    if (std::string(name) == "sections") {
      const auto firstPages = [](const test::TPlacedWord &w) { return w.Page < 3 && w.Top > 700; };
      std::erase_if(got, firstPages);
      std::erase_if(want, firstPages);
    }
    test::ExpectWordsInPlace(got, want);
  }
  fs::remove_all(dir);
}

// The tab stops of the file, with their alignments and leaders, and the document's default tab.
TEST(ReadDOCKept, TabStopsAndTheDefaultTab) {
  TKeptDoc d("tabs");
  EXPECT_DOUBLE_EQ(d.Doc->DOP()->FTabWidth, 36.0);
  const struct {
    int Para;
    double Position;
    TKDNTabStopLeader Leader;
  } cases[] = {{1, 432, atslDot}, {2, 360, atslHyphen}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Para);
    const TKDNTabStops *tabs = d.Para(c.Para)->PAPX() ? d.Para(c.Para)->PAPX()->GetTabStops() : nullptr;
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->Count(), 1);
    EXPECT_DOUBLE_EQ(tabs->GetItems(0)->FPosition, c.Position);
    EXPECT_EQ(tabs->GetItems(0)->FAlignment, atsaRight);
    EXPECT_EQ(tabs->GetItems(0)->FLeader, c.Leader);
  }
}

// Paragraphs and runs keep the names of their styles (before, every paragraph was "Normal").
TEST(ReadDOCKept, StylesKeepTheirNames) {
  TKeptDoc d("styles");
  const struct {
    int Para;
    const char *Style, *Base;
  } cases[] = {{0, "heading 1", "Normal"}, {1, "Quote Block", "Normal"}, {2, "Normal", ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Style);
    const TKDNParaStyle *style = d.Para(c.Para)->PAPX() ? d.Para(c.Para)->PAPX()->GetStyle() : nullptr;
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(LowerCase(style->FName), LowerCase(UTF8ToString(c.Style)));
    EXPECT_EQ(style->FBasedOn ? StringToUTF8(style->FBasedOn->FName) : "", c.Base);
  }
  std::string marked;
  TKDNCharRuns *runs = d.Para(2)->Runs();
  for (int r = 0; r < runs->Count(); ++r)
    if (runs->GetItems(r)->CHPX() && runs->GetItems(r)->CHPX()->GetStyle())
      marked +=
          StringToUTF8(runs->GetItems(r)->GetText()) + "=" + StringToUTF8(runs->GetItems(r)->CHPX()->GetStyle()->FName);
  EXPECT_EQ(marked, "marked=Marked Word");
}

// A bookmark keeps its name and the words it holds (the target of the REF and PAGEREF fields), a
// comment the words it is about (before, neither was read).
TEST(ReadDOCKept, BookmarksAndCommentRanges) {
  TKeptDoc d("marks");
  ASSERT_EQ(d.Doc->Bookmarks()->Count(), 1);
  TKDNBookmark *bm = d.Doc->Bookmarks()->GetItems(0);
  EXPECT_EQ(StringToUTF8(bm->Name()), "target");
  EXPECT_EQ(Plain(bm->Selection()), "Target words");
  ASSERT_EQ(d.Doc->Comments()->Count(), 1);
  TKDNComment *comment = d.Doc->Comments()->GetItems(0);
  EXPECT_EQ(Plain(comment->Selection()), "commented three words");
  EXPECT_EQ(StringToUTF8(comment->Author()), "Ann Author");
  EXPECT_EQ(StringToUTF8(comment->Text()->Text()), "Noted on \r\n");
}

// A field in a comment shows its result, not its instruction (before: "DATE \* MERGEFORMAT
// 19/11/2010").
TEST(ReadDOCKept, FieldsInCommentsShowTheirResults) {
  const struct {
    const char *What;
    std::u16string Text;
    const char *Want;
  } cases[] = {
      {"a date",
       u"Noted on \x13 DATE \\* MERGEFORMAT \x14"
       u"19/11/2010\x15",
       "Noted on 19/11/2010"},
      {"a field in an instruction",
       u"\x13 IF \x13 DATE \x14"
       u"1\x15 = 1 \"yes\" \x14"
       u"yes\x15!",
       "yes!"},
      {"no result",
       u"a\x13 PAGE \x15"
       u"b",
       "ab"},
      {"never closed", u"a\x13 PAGE b", "a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    const std::u16string main = u"Text\x05\r", atn = u"\x05" + c.Text + u"\r";
    b.Pieces = {{main + atn, true}};
    b.Stories = {uint32_t(main.size()), 0, 0, uint32_t(atn.size()), 0, 0, 0};
    b.Plcs = {{8, {4, 6}, std::vector<uint8_t>(30, 0)}, {10, {0, int32_t(atn.size()), int32_t(atn.size())}, {}}};
    const std::vector<uint8_t> bytes = b.Bytes();
    const test::TDocRead read(bytes);
    TKDNLogDocEditor &doc = *read.Doc;
    ASSERT_EQ(doc.Comments()->Count(), 1);
    EXPECT_EQ(StringToUTF8(doc.Comments()->GetItems(0)->Text()->Text()), std::string(c.Want) + "\r\n");
  }
}

// Each section names the footers it has of its own: the first none, the second its first page's
// and its other pages' (before, the first page's footer was not read, as the first section has
// no first page of its own, and a save gave every section the same footers).
TEST(ReadDOCKept, SectionsNameTheirOwnFooters) {
  TKeptDoc d("sections");
  TKDNHeadersFooters *footers = d.Doc->Footers();
  ASSERT_NE(footers->Default_(), nullptr);
  ASSERT_NE(footers->First(), nullptr);
  // One paragraph each: the story's last mark is no paragraph.
  ASSERT_EQ(footers->Default_()->Paras()->Count(), 1);
  EXPECT_EQ(StringToUTF8(footers->Default_()->Paras()->GetParas(0)->GetPlainText()), "Running footer");
  ASSERT_EQ(footers->First()->Paras()->Count(), 1);
  EXPECT_EQ(StringToUTF8(footers->First()->Paras()->GetParas(0)->GetPlainText()), "Opening footer");
  EXPECT_EQ(d.Doc->Headers()->First(), nullptr);
  TKDNSEP *first = d.Para(1)->SEP();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->FHdrFtrsRead);
  EXPECT_TRUE(first->FHdrFtrs.empty());
  EXPECT_FALSE(first->FTitlePg);
  TKDNSEP *second = d.Doc->SEP();
  EXPECT_TRUE(second->FTitlePg);
  EXPECT_TRUE(second->FHdrFtrsRead);
  std::vector<std::string> refs;
  for (const TKDNSEPHdrFtr &r : second->FHdrFtrs)
    refs.push_back(std::string(r.Header ? "header " : "footer ") + (r.Type == ashfFirst ? "first" : "default"));
  EXPECT_EQ(refs, (std::vector<std::string>{"footer default", "footer first"}));
}

// Even pages have headers of their own only where the document properties ask for them.
TEST(ReadDOCKept, EvenPageHeadersWhereTheDocumentAsksForThem) {
  for (const bool facing : {false, true}) {
    SCOPED_TRACE(facing ? "odd and even pages differ" : "all pages alike");
    TDocBuilder b;
    const std::u16string main = u"Text\r", hdd = u"Even\r\rOdd\r\r\r";
    b.Pieces = {{main + hdd, true}};
    b.Stories = {uint32_t(main.size()), 0, uint32_t(hdd.size()), 0, 0, 0, 0};
    b.Plcs = {{22, {0, 0, 0, 0, 0, 0, 0, 6, 11, 11, 11, 11, 11, 13}, {}}};
    std::vector<uint8_t> dop(544, 0);
    dop[0] = facing ? 1 : 0;
    b.Blobs = {{62, dop}};
    const std::vector<uint8_t> bytes = b.Bytes();
    const test::TDocRead read(bytes);
    TKDNLogDocEditor &doc = *read.Doc;
    ASSERT_NE(doc.Headers()->Default_(), nullptr);
    EXPECT_EQ(StringToUTF8(doc.Headers()->Default_()->Paras()->GetParas(0)->GetPlainText()), "Odd");
    EXPECT_EQ(doc.Headers()->Even() != nullptr, facing);
  }
}

// A text box takes its outline, fill and growth from the properties of its shape: without an
// outline, filled, growing to fit the table it holds (before, every text box was outlined, and as
// high as its rectangle whatever it held). The file is LibreOffice's, whose export leaves the growth
// out: the script sets it as word processors store it.
TEST(ReadDOCKept, TextBoxesLookAsTheirShapesSay) {
  TKeptDoc d("framed");
  const TKDNGraphicObjList *graphics = d.Para(0)->Graphics();
  ASSERT_NE(graphics, nullptr);
  ASSERT_EQ(graphics->Count(), 1);
  const auto *shape = dynamic_cast<const TKDNGraphicShape *>(graphics->GetItems(0));
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(shape->TextBox(), nullptr);
  EXPECT_FALSE(shape->FStroked);
  EXPECT_TRUE(shape->FFilled);
  EXPECT_TRUE(shape->TextBox()->FAutoFit);
}
