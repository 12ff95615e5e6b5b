// LibreOffice spaces the paragraphs of our DOCX and RTF saves as our own pages do, for documents
// that were not read from a DOCX package: made here, read from RTF (with and without the word that
// has two paragraphs' spacing collapse), from HTML, ODT, and Word 97-2003 (its options asking for
// the sum of the spaces or not). Settings that say nothing of it have LibreOffice take the larger
// of one paragraph's space after and the next one's space before, an RTF that says nothing their
// sum. The fixtures are made by Tests/data/docx-settings-spacing/make_settings_spacing.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNReadODT.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace settings_spacing_test {
namespace {

namespace fs = std::filesystem;

struct TSpacedDoc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
};

// The fixtures' paragraphs made here: one word each, spaced before and after in points, two of a
// style with contextual spacing, one on a page of its own.
void MakeSpacedHere(TKDNLogDocEditor &ADoc) {
  TKDNParaStyle *tight = ADoc.Styles()->AddPara(u"Tight");
  tight->FPAPX->SetSpaceBefore(12);
  tight->FPAPX->SetSpaceAfter(18);
  tight->FPAPX->SetContextualSpacing(true);
  const struct {
    const char16_t *Word;
    double Before, After;
    bool Tight, Broken;
  } paras[] = {{u"Opening", 24, 0, false, false}, {u"Alpha", 0, 18, false, false},  {u"Bravo", 12, 0, false, false},
               {u"Charlie", 0, 0, false, false},  {u"TightOne", 0, 0, true, false}, {u"TightTwo", 0, 0, true, false},
               {u"Delta", 6, 30, false, false},   {u"Echo", 20, 0, false, false},   {u"Broken", 24, 0, false, true},
               {u"Foxtrot", 0, 0, false, false}};
  // A new paragraph goes on with the one before it: the paragraphs are made first.
  std::vector<TKDNLogPara *> made;
  for (const auto &p : paras) made.push_back(ADoc.Paras()->AppendPara(p.Word));
  for (size_t i = 0; i < made.size(); ++i) {
    TKDNPAPX *papx = made[i]->AddPAPX();
    if (paras[i].Tight) {
      papx->SetStyle(tight);
      continue;
    }
    papx->SetSpaceBefore(paras[i].Before);
    papx->SetSpaceAfter(paras[i].After);
    if (paras[i].Broken) papx->SetPageBreakBefore(true);
  }
}

void ReadFixture(TKDNLogDocEditor &ADoc, const std::string &AFile) {
  const String name = UTF8ToString(test::DataFile("docx-settings-spacing/" + AFile).string());
  const std::string ext = fs::path(AFile).extension().string();
  if (ext == ".rtf")
    TKDNReadRTF(&ADoc).LoadFromFile(name);
  else if (ext == ".html")
    TKDNReadHTML(&ADoc).LoadFromFile(name);
  else if (ext == ".odt")
    TKDNReadODT(&ADoc).LoadFromFile(name);
  else
    TKDNReadDOC(&ADoc).LoadFromFile(name);
}

// Whether the document read from APath (a save of ours) collapses its paragraphs' spacing.
bool CollapsesAsRead(const fs::path &APath) {
  TSpacedDoc read;
  const String name = UTF8ToString(APath.string());
  if (APath.extension() == ".docx")
    TKDNReadDOCX(&read.Doc).LoadFromFile(name);
  else
    TKDNReadRTF(&read.Doc).LoadFromFile(name);
  return read.Doc.DOP()->FCollapseAllParaSpacing;
}

// The words of AGot stand as those of AWant do: on the same pages, each page's first word as far
// down (the space before of the paragraph at its top, which a page break keeps there), and each
// word as far below the one before it on its page (the room between two paragraphs). Lines of the
// same font round a little apart.
void ExpectSpacedAlike(const std::vector<test::TPlacedWord> &AGot, const std::vector<test::TPlacedWord> &AWant) {
  ASSERT_EQ(test::WordTexts(AGot), test::WordTexts(AWant));
  ASSERT_FALSE(AWant.empty());
  for (size_t i = 0; i < AWant.size(); ++i) {
    SCOPED_TRACE(AWant[i].Text);
    EXPECT_EQ(AGot[i].Page, AWant[i].Page);
    if (i == 0 || AWant[i].Page != AWant[i - 1].Page) {
      EXPECT_NEAR(AGot[i].Top, AWant[i].Top, 1.5) << "atop page " << AWant[i].Page;
    } else if (AGot[i].Page == AGot[i - 1].Page) {
      EXPECT_NEAR(AGot[i].Top - AGot[i - 1].Top, AWant[i].Top - AWant[i - 1].Top, 1.5) << "below " << AWant[i - 1].Text;
    }
  }
}

// Each route's document, saved as DOCX and as RTF: LibreOffice's pages of either save space the
// paragraphs as our pages of the document do, and our reading of either save spaces them as the
// document did.
TEST(DocxSettingsSpacing, LibreOfficeSpacesOurSavesAsOurPagesDo) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const struct {
    const char *Name, *File;  // the file read, none: made here
    bool Collapses;           // the larger of two spaces, not their sum
  } routes[] = {
      {"made", nullptr, false},        {"wordpad", "wordpad.rtf", false}, {"wordrtf", "word.rtf", true},
      {"html", "margins.html", false}, {"odt", "margins.odt", false},     {"doc", "margins.doc", false},
      {"worddoc", "word.doc", true},
  };
  const fs::path dir = test::FreshTestFolder("quorvel-docx-settings-spacing");
  for (const auto &r : routes) {
    SCOPED_TRACE(r.Name);
    TSpacedDoc doc;
    if (r.File)
      ReadFixture(doc.Doc, r.File);
    else
      MakeSpacedHere(doc.Doc);
    EXPECT_EQ(doc.Doc.DOP()->FCollapseAllParaSpacing, r.Collapses);
    KDNExportPDFToFile(&doc.Doc, UTF8ToString((dir / (std::string(r.Name) + "-ours.pdf")).string()),
                       TKDNPdfExportOptions());
    TMemoryStream docx, rtf;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&docx);
    TKDNWriteRTF(&doc.Doc).SaveToStream(&rtf);
    docx.SaveToFile(UTF8ToString((dir / (std::string(r.Name) + "-docx.docx")).string()));
    rtf.SaveToFile(UTF8ToString((dir / (std::string(r.Name) + "-rtf.rtf")).string()));
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --norestore --convert-to pdf *-docx.docx *-rtf.rtf >/dev/null 2>&1");
  for (const auto &r : routes) {
    const std::vector<test::TPlacedWord> ours = test::PlacedWordsOfPdf(dir / (std::string(r.Name) + "-ours.pdf"));
    for (const char *save : {"docx", "rtf"}) {
      SCOPED_TRACE(std::string(r.Name) + " saved as " + save);
      const std::string stem = std::string(r.Name) + "-" + save;
      ExpectSpacedAlike(test::PlacedWordsOfPdf(dir / (stem + ".pdf")), ours);
      EXPECT_EQ(CollapsesAsRead(dir / (stem + "." + save)), r.Collapses);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace settings_spacing_test
}  // namespace kdn
