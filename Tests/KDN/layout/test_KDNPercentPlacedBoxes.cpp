// A box placed by a share of the page, as Word writes it: the 2010 drawing extension declared
// ignorable on the document element, the share the choice of an alternate content requiring that
// extension. A reader that knows the extension reads it: the box's words stand where LibreOffice's
// PDF of the file has them, and a DOCX save gives the box that place (Tests/data/docx-percent).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace fs = std::filesystem;
using namespace kdn;

namespace {

const test::TPlacedWord *Find(const std::vector<test::TPlacedWord> &AWords, const std::string &AText) {
  const auto w = std::find_if(AWords.begin(), AWords.end(), [&](const test::TPlacedWord &w) { return w.Text == AText; });
  return w == AWords.end() ? nullptr : &*w;
}

}  // namespace

// Before, the ignorable extension was passed over with the choice's share in it (and the choice
// taken, so its fallback too): the name stood at the page's left edge and a save wrote the box at
// margin-left:0pt.
TEST(KDNPercentPlacedBoxes, ABoxPlacedByAShareOfThePageStandsThere) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-percent-boxes-");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("docx-percent/percent.docx").string()));
  const fs::path ours = dir / "percent.pdf";
  KDNExportPDFToFile(&doc, UTF8ToString(ours.string()), TKDNPdfExportOptions());
  const std::vector<test::TPlacedWord> got = test::PlacedWordsOfPdf(ours),
                                       want = test::PlacedWords(
                                           test::ReadFileBytes(test::DataFile("docx-percent/percent.bbox.html")));
  // The first word of the box and of the body: where each line starts.
  for (const char *word : {"Jane", "The"}) {
    SCOPED_TRACE(word);
    const test::TPlacedWord *g = Find(got, word), *w = Find(want, word);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->Left, w->Left, 1.5);
    EXPECT_NEAR(g->Top, w->Top, 4);
  }
  // The save places the box by its offset from the page: 61.2 points across, 39.6 down.
  TMemoryStream saved;
  TKDNWriteDOCX(&doc).SaveToStream(&saved);
  std::string xml;
  for (const test::TZipPart &p :
       test::ReadZipParts(std::string(reinterpret_cast<const char *>(saved.Memory()), static_cast<size_t>(saved.Size())),
                          [](const std::string &AName) { return AName == "word/document.xml"; }))
    xml = p.data;
  EXPECT_EQ(xml.find("margin-left:0pt"), std::string::npos) << xml;
  EXPECT_NE(xml.find("margin-left:61.2pt"), std::string::npos) << xml;
  fs::remove_all(dir);
}
