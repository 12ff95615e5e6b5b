// Fields of Word 97-2003 documents whose values the layout computes (page number, page count,
// date) become field runs showing the stored result until laid out, as the DOCX reader makes them;
// other fields keep their stored result as text. In a footer every page shows its own number, as
// LibreOffice shows it for the same file. And the end of a load's update is a step of the load:
// a failure there (the memory budget) is the load's error, never an exception out of a destructor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocRead.h"
#include "PdftotextPages.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TDocBuilder;
namespace fs = std::filesystem;

namespace {

// The runs of a paragraph: "F(PAGE)2" for a field run with its instruction and text, "T:x" for
// text, "\t" for a tab; blanks between them.
std::string FieldShape(TKDNLogPara *APara) {
  std::string out;
  for (int i = 0; i < APara->Runs()->Count(); ++i) {
    TKDNCharRun *run = APara->Runs()->GetItems(i);
    if (!out.empty()) out += ' ';
    if (run->Type_() == acrtSimpleField) {
      TKDNSimpleField *f = static_cast<TKDNCharRunSimpleField *>(run)->SimpField();
      out += "F(" + StringToUTF8(f->InstrText()) + ")" + StringToUTF8(run->RawText());
    } else if (run->Type_() == acrtTab) {
      out += "\\t";
    } else {
      out += "T:" + StringToUTF8(run->RawText());
    }
  }
  return out;
}

// A document of the main text AMain and a footer AFooter (its odd pages' footer), both ending
// with a paragraph mark.
TDocBuilder WithFooter(const std::u16string &AMain, const std::u16string &AFooter) {
  TDocBuilder b;
  b.Pieces = {{AMain + AFooter, true}};
  const auto main = static_cast<int32_t>(AMain.size()), foot = static_cast<int32_t>(AFooter.size());
  b.Stories = {uint32_t(main), 0, uint32_t(foot), 0, 0, 0, 0};
  // Six empty note separators; then the section's even and odd header, even and odd footer, first
  // page's header and footer; the end.
  b.Plcs = {{22, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, foot, foot, foot, foot}, {}}};
  b.SectionProps = {0x0A, 0x30, 0};  // one section, without a first page of its own
  return b;
}

}  // namespace

// Where a field's result becomes a field run, and where it stays text: in a footer and in the main
// text alike.
TEST(ReadDOCFields, PageNumbersCountsAndDatesBecomeFields) {
  const struct {
    std::u16string Text;  // one paragraph, without its mark
    const char *Shape;
  } cases[] = {
      {u"Page \x13 PAGE \x14"
       u"2\x15 of \x13 NUMPAGES \x14"
       u"8\x15",
       "T:Page  F(PAGE)2 T: of  F(NUMPAGES)8"},
      {u"\x13 PAGE  \\* MERGEFORMAT \x14"
       u"12\x15",
       "F(PAGE  \\* MERGEFORMAT)12"},
      {u"\x13 DATE \\@ \"d.M.yyyy\" \x14"
       u"1.1.2000\x15",
       "F(DATE \\@ \"d.M.yyyy\")1.1.2000"},
      {u"\x13 page \x15", "F(page)"},  // without a result, any case
      // Other fields, and those inside another field, keep the stored result as text.
      {u"\x13 PAGEREF x \x14"
       u"5\x15",
       "T:5"},
      {u"\x13 HYPERLINK \"x\" \x14see \x13 PAGE \x14"
       u"3\x15\x15",
       "T:see 3"},
      {u"\x13 IF \x13 PAGE \x14"
       u"1\x15 = 1 \"one\" \x14one\x15",
       "T:one"},
      // A result that is not plain text stays as it is.
      {u"\x13 PAGE \x14\t3\x15", "\\t T:3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(StringToUTF8(String(c.Text.begin(), c.Text.end())));
    for (const bool inFooter : {false, true}) {
      TDocBuilder b = inFooter ? WithFooter(u"Body\r", c.Text + u"\r") : WithFooter(c.Text + u"\r", u"Foot\r");
      const test::TDocRead read(b.Bytes());
      TKDNLogDocEditor *footer = read.Doc->Footers()->Default_();
      ASSERT_NE(footer, nullptr);
      TKDNLogPara *para = (inFooter ? footer : read.Doc.get())->Paras()->GetParas(0);
      EXPECT_EQ(FieldShape(para), c.Shape) << (inFooter ? "footer" : "main text");
    }
  }
  // A result over two paragraphs stays text in both.
  const test::TDocRead read(WithFooter(u"\x13 PAGE \x14"
                                       u"1\r2\x15\r",
                                       u"Foot\r")
                                .Bytes());
  EXPECT_EQ(FieldShape(read.Para(0)), "T:1");
  EXPECT_EQ(FieldShape(read.Para(1)), "T:2");
}

namespace {

// The table of a story's fields (begin, separator and end characters, by their positions in the
// story) that other readers take fields from: the begin's field type, the end's "has a result".
TDocBuilder::TPlc FieldTable(int AField, const std::u16string &AStory) {
  TDocBuilder::TPlc plc{AField, {}, {}};
  for (size_t i = 0; i < AStory.size(); ++i) {
    const char16_t c = AStory[i];
    if (c != 0x13 && c != 0x14 && c != 0x15) continue;
    plc.Cps.push_back(static_cast<int32_t>(i));
    uint8_t kind = 0x80;  // the end: fHasSep
    if (c == 0x14) kind = 0xFF;
    if (c == 0x13) kind = AStory.compare(i + 1, 6, u" PAGE ") == 0 ? 33 : 26;  // PAGE, else NUMPAGES
    plc.Data.push_back(static_cast<uint8_t>(c));
    plc.Data.push_back(kind);
  }
  plc.Cps.push_back(static_cast<int32_t>(AStory.size()));
  return plc;
}

}  // namespace

// Eight pages of body text and a footer "Page 2 of 3" as the file stored it: each page of our PDF
// says its own number and the count, as each page of LibreOffice's PDF of the same file does.
TEST(ReadDOCFields, EachPageOfAFooterShowsItsOwnNumber) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  std::u16string body;
  for (int p = 1; p <= 8; ++p) body += u"Text of page " + std::u16string(1, u'0' + p) + (p < 8 ? u"\x0C\r" : u"\r");
  const std::u16string footer =
      u"Page \x13 PAGE \x14"
      u"2\x15 of \x13 NUMPAGES \x14"
      u"3\x15\r";
  TDocBuilder b = WithFooter(body, footer);
  b.Plcs.push_back(FieldTable(34, footer));  // the fields of headers and footers
  const fs::path dir = test::FreshTestFolder("docfooter");
  const fs::path file = dir / "footer.doc";
  b.WriteTo(file);
  const test::TDocRead read(file);
  const fs::path ours = dir / "ours.pdf";
  KDNExportPDFToFile(read.Doc.get(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
  const std::vector<std::string> pages = test::PdftotextLayoutPages(ours);
  ASSERT_EQ(pages.size(), 8u);
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string n = std::to_string(p + 1);
    EXPECT_NE(pages[p].find("Text of page " + n), std::string::npos) << pages[p];
    EXPECT_NE(pages[p].find("Page " + n + " of 8"), std::string::npos) << pages[p];
  }
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  test::CommandOutput("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --convert-to pdf --outdir '" + (dir / "lo").string() + "' '" + file.string() +
                      "' >/dev/null 2>&1");
  const std::vector<std::string> theirs = test::PdftotextLayoutPages(dir / "lo" / "footer.pdf");
  ASSERT_EQ(theirs.size(), pages.size());
  for (size_t p = 0; p < theirs.size(); ++p)
    EXPECT_NE(theirs[p].find("Page " + std::to_string(p + 1) + " of 8"), std::string::npos) << theirs[p];
  fs::remove_all(dir);
}

namespace {

// An editor that, like one showing the document, lays it out at the end of an update: fresh
// memory the load's budget counts. With AFail it fails there whatever the budget.
class TLayingOutEditor : public TKDNLogDocEditor {
 public:
  TLayingOutEditor(TKDNErrorManager *AErrors, bool AFail)
      : TKDNLogDocEditor(aldtMain, AErrors, nullptr), FFail(AFail) {}
  void EndUpdate() override {
    TKDNLogDocEditor::EndUpdate();
    if (FFail) throw Exception(String(u"The layout failed"));
    std::vector<char> pages(size_t{96} << 20, 1);
    KDNBudgetTick(true);
    Touched += pages[pages.size() / 2];
  }
  int Touched = 0;

 private:
  bool FFail;
};

}  // namespace

// The end of the load's update runs within the load: where it trips the memory budget, the load
// ends with the budget's error; where the load failed already, the load's own error stands.
// Neither aborts the process.
TEST(ReadDOCFields, TheEndOfTheUpdateFailsAsTheLoad) {
  TDocBuilder good;
  good.Pieces = {{u"A small document.\r", true}};
  TDocBuilder bad = good;
  bad.Ident = 0x1234;
  const struct {
    const char *What;
    const TDocBuilder *Doc;
    bool EndFails;
    std::string Message;
  } cases[] = {
      {"the end of a good load trips the budget", &good, false,
       "The document needs more memory than the limit of 32 MB allows."},
      {"the end of a failed load fails too", &bad, true, "File is not a MS Word file"},
      {"the end of a good load fails", &good, true, "The layout failed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<uint8_t> bytes = c.Doc->Bytes();
    EXPECT_EXIT(
        {
          KDNSetMemoryBudget(int64_t{32} << 20);
          TKDNErrorManager errors;
          TLayingOutEditor doc(&errors, c.EndFails);
          const bool inherit = doc.MasterPAP()->FInheritPAPX;
          TKDNReadDOC reader(&doc);
          const std::string said = test::ThrownMessage([&] {
            TBytesStream s(bytes);
            reader.LoadFromStream(&s);
          });
          // The editor is out of its update, and takes paragraphs from their predecessors again.
          const bool ended = !doc.Paras()->Updating() && doc.MasterPAP()->FInheritPAPX == inherit;
          std::fprintf(stderr, "said: %s\n", said.c_str());
          std::_Exit(said == c.Message && ended ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "said: " + c.Message);
  }
}
