// A document with the common pieces (formatting, a form field, a table, a first-page header, a
// footer, a footnote, a comment, an inline and a floating picture) saved to a file: the package
// holds every part they need, and outside readers (LibreOffice, python-docx, pandoc) given the
// package saved now find them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DocxTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNGraphicTypes.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// Saves one sample document and checks it from two sides: by the parts and elements inside the
// package, and by what LibreOffice, the poppler tools, python-docx and pandoc make of it.
// SampleDocument builds the content for both tests, so a change to its texts, paragraphs or
// pictures also changes the counts and strings they expect. The document is given the address of
// the caller's error manager, which therefore has to outlive it; both tests declare the manager
// first.
std::unique_ptr<TKDNLogDocEditor> SampleDocument(TKDNErrorManager &AErrors) {
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &AErrors, nullptr);
  doc->Paras()->AppendPara(u"First paragraph");
  TKDNLogPara *p = doc->Paras()->AppendPara();
  TKDNCharRun *r = p->Runs()->Add();
  r->SetText(u"Bold ");
  r->AddCHPX()->SetBold(true);
  r = p->Runs()->Add();
  r->SetText(u"not bold");
  // Bold is set to false outright instead of being left unset, so the two runs differ in the
  // property's value and not in its presence.
  r->AddCHPX()->SetBold(false);
  p->AppendFormFieldCheckBox(u"Check1", true);
  TKDNTable *t = doc->Paras()->AddTable(2, 2);
  // Leaves the last cell without paragraphs. WordprocessingML wants a paragraph in each cell, so
  // this is the edge case of the table, and python-docx still has to see two rows and two columns.
  t->Rows()->Items(1)->Cells(1)->Paras()->Clear();
  doc->Paras()->AppendPara(u"After table");
  doc->Headers()->AddFirst()->Paras()->AppendPara(u"First header");
  doc->Footers()->AddDefault()->Paras()->AppendPara(u"Footer text");
  TKDNLogDocEditor *notes = doc->Footnotes();
  notes->Paras()->Clear();
  TKDNLogPara *np = notes->Paras()->AppendPara();
  // A footnote is tied together in steps: the note's paragraph starts with its own mark, the list
  // item points to that paragraph, and the reference run in the body points to the item. Each step
  // needs the object made before it.
  np->Runs()->AddFootnote();
  np->Runs()->Add()->SetText(u" note text");
  TKDNFootnoteItem *item = doc->FootnotesList()->Add();
  item->SetFNotePara(np);
  doc->Paras()->AppendPara(u"Has a note")->Runs()->AddFootnoteRef()->SetFootnote(item);
  // The unique_ptr gives the comment up at once, so leaving this function does not delete it while
  // the run added below still refers to it.
  auto *comment = std::make_unique<TKDNComment>(nullptr).release();
  comment->Text()->Add(u"comment line");
  doc->Paras()->AppendPara(u"commented")->Runs()->AddLinked(nullptr, comment, acrltComment);
  TKDNPicture *pic = test::AddPhoto(*doc);
  TKDNGraphicObj *g = doc->Paras()->AppendPara()->Runs()->AddGraphic(pic)->Graphic();
  g->FWidth = 72;
  g->FHeight = 36;
  // The same picture a second time, now floating, so that one media file has to serve two places.
  TKDNGraphicPicture *fg = doc->Paras()->AppendPara(u"float")->AddPicture(pic, false);
  fg->FWidth = fg->FHeight = 50;
  fg->FWrap = agow_ParaRight;
  doc->Paras()->AppendPara(u"Last paragraph");
  return doc;
}

TEST(DocxWriteSample, SavedFileHoldsEveryPartItsContentNeeds) {
  TKDNErrorManager errors;
  std::unique_ptr<TKDNLogDocEditor> doc = SampleDocument(errors);
  std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "docx_write_sample.docx";
  TKDNWriteDOCX(doc.get()).SaveToFile(UTF8ToString(path.string()));
  // The bytes are read back and the file removed before the checks, so a failing check leaves
  // nothing in the temporary folder.
  std::string bytes = test::ReadFileBytes(path);
  std::filesystem::remove(path);
  TMemoryStream pkg;
  pkg.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the stream at its end, and the archive has to be read from the start.
  pkg.SetPosition(0);
  auto zip = CreateZipArchiveIntf(true);
  zip->LoadFromStream(&pkg);
  std::string names;
  // The space after each name marks its end, so a search for a part plus a space does not accept a
  // longer name.
  for (int i = 0; i < zip->Count(); ++i) names += StringToUTF8(zip->Zip()->GetItems(i)->Name()) + " ";
  // The numbers in the names follow the kind and not a running count: the first-page header is
  // header3.xml although the document has no other header, and the default footer is footer2.xml.
  for (const char *part : {"word/document.xml", "word/styles.xml", "word/numbering.xml", "word/settings.xml",
                           "word/header3.xml", "word/footer2.xml", "word/footnotes.xml", "word/comments.xml",
                           "word/media/image1.png", "word/_rels/document.xml.rels", "[Content_Types].xml"})
    EXPECT_NE(names.find(std::string(part) + " "), std::string::npos) << part << " not in " << names;
  EXPECT_EQ(names.find("endnotes"), std::string::npos) << names;
  std::string document = test::ReadAll(*zip->OpenStream(u"word/document.xml"));
  // One picture file, shown twice; the grid of the two-column table.
  EXPECT_EQ(names.find("image2"), std::string::npos) << names;
  EXPECT_NE(document.find("<w:gridCol"), std::string::npos);
  EXPECT_NE(document.find("<wp:inline"), std::string::npos);
  EXPECT_NE(document.find("<wp:anchor"), std::string::npos);
}

// The package saved now, given to outside readers: LibreOffice lays it out on one page with both
// pictures, showing the body, the first page's header and the note; python-docx finds the
// paragraphs, the table's grid, the inline picture's size, the first page's own header and the
// page's size; pandoc's text has the paragraphs and the note.
TEST(DocxWriteSamplePeers, OutsideReadersFindWhatTheDocumentHolds) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo") && test::HaveCommand("pdfimages") && test::HaveCommand("pdftotext"),
                   "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  KDN_REQUIRE_TOOL(test::HavePythonModule("docx"), "python3-docx");
  namespace fs = std::filesystem;
  const fs::path dir = test::FreshTestFolder("quorvel-docx-sample-peers");
  {
    TKDNErrorManager errors;
    std::unique_ptr<TKDNLogDocEditor> doc = SampleDocument(errors);
    TKDNWriteDOCX(doc.get()).SaveToFile(UTF8ToString((dir / "sample.docx").string()));
  }
  const std::string in = "cd '" + dir.string() + "' && ";
  // A profile inside the test folder keeps this run apart from the user's own LibreOffice settings
  // and instances. The output is thrown away, so a failed or timed-out conversion shows up in the
  // checks on sample.pdf.
  test::CommandOutput(in + "timeout 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --convert-to pdf sample.docx >/dev/null 2>&1");
  EXPECT_NE(test::CommandOutput(in + "pdfinfo sample.pdf").find("\nPages:           1\n"), std::string::npos);
  // pdfimages' list: two header lines, then a line per picture drawn.
  EXPECT_EQ(test::CommandOutput(in + "pdfimages -list sample.pdf | tail -n +3 | wc -l"), "2\n");
  const std::multiset<std::string> shown =
      test::BlankSeparatedWords(test::CommandOutput(in + "pdftotext sample.pdf -"));
  // Counts are case-sensitive. "First" is in the header and the first paragraph, "paragraph" in
  // the first and the last one. "text" occurs once because the default footer does not appear on a
  // first page with its own header, and "note" once because the body's "note" has the reference
  // mark attached.
  for (const char *word : {"First", "header", "paragraph", "Bold", "not", "bold", "After", "table", "Has", "commented",
                           "float", "Last", "note", "text"})
    EXPECT_EQ(shown.count(word), std::string(word) == "First" || std::string(word) == "paragraph" ? 2u : 1u) << word;
  // The 8 paragraphs are those of the body outside the table, including the one that holds only
  // the inline picture. Sizes are in EMU: 72 by 36 pt gives 914400 by 457200, and the page is
  // 595.3 by 841.9 pt, which is A4. Error output is merged in, so a Python failure appears in the
  // comparison.
  EXPECT_EQ(
      test::CommandOutput(
          in + "/usr/bin/python3 -c 'import docx\n"
               "d = docx.Document(\"sample.docx\")\n"
               "t = d.tables\n"
               "print(\"paragraphs\", len(d.paragraphs))\n"
               "print(\"tables\", len(t), \"rows\", len(t[0].rows), \"cols\", len(t[0].columns))\n"
               "print(\"inline shapes\", len(d.inline_shapes), d.inline_shapes[0].width, d.inline_shapes[0].height)\n"
               "s = d.sections[0]\n"
               "print(\"different first page\", s.different_first_page_header_footer, \"header\",\n"
               "      \" \".join(p.text for p in s.first_page_header.paragraphs).strip(), \"page\", s.page_width, "
               "s.page_height)' 2>&1"),
      "paragraphs 8\ntables 1 rows 2 cols 2\ninline shapes 1 914400 457200\n"
      "different first page True header First header page 7560310 10692130\n");
  // Without wrapping, a paragraph stays on one line and can be compared whole; pandoc shows the
  // note's mark as [1] in both places.
  const std::vector<std::string> plain =
      test::TextParagraphs(test::CommandOutput(in + "pandoc -f docx -t plain --wrap=none sample.docx"), true);
  for (const char *para : {"First paragraph", "Bold not bold", "After table", "Has a note[1]", "commented",
                           "Last paragraph", "[1] note text"})
    EXPECT_NE(std::find(plain.begin(), plain.end(), para), plain.end()) << para;
  fs::remove_all(dir);
}

}  // namespace
