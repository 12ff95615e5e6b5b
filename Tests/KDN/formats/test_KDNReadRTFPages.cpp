// RTF read in sets its lines and pages where LibreOffice sets them for the same file: what the
// reader takes for the page and the font where a file leaves them out, and for a table row's left
// edge, the room between its cells and a cell's own margins, decides how many words a line holds
// and how many lines a page. Judged by the lines of both PDFs as the corpus lines test reads them
// (Tests/data/layout-lines/lines.py); the fixtures come from Tests/data/rtf/pages/make_pages.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string PagesQuoted(const fs::path &APath) {
  return "'" + APath.string() + "'";
}

// The page headings and lines of a PDF as lines.py prints them.
std::string PagesLinesOf(const fs::path &APdf) {
  return test::CommandOutput("/usr/bin/python3 " + PagesQuoted(test::DataFile("layout-lines/lines.py")) + " lines " +
                             PagesQuoted(APdf) + " 2>/dev/null");
}

TEST(RtfReadPages, LinesAndPagesAreLibreOfficesForPagesFontsAndTableRows) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("qpdf"), "qpdf");
  KDNStartFormats();
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-pages-");
  const std::vector<std::string> files = {"no_page.rtf", "left_only.rtf",  "no_font.rtf",
                                          "no_deff.rtf", "table_rows.rtf", "cell_pads.rtf"};
  // A profile of the test's own, so that runs side by side do not meet in one.
  std::string convert = "cd " + PagesQuoted(dir) + " && timeout 300 soffice -env:UserInstallation=file://" +
                        (dir / "profile").string() + " --headless --norestore --convert-to pdf --outdir lo";
  for (const std::string &f : files) {
    fs::copy_file(test::DataFile("rtf/pages/" + f), dir / f);
    convert += " " + PagesQuoted(dir / f);
  }
  test::CommandOutput(convert + " >/dev/null 2>&1");
  for (const std::string &f : files) {
    SCOPED_TRACE(f);
    const std::string theirs = PagesLinesOf(dir / "lo" / fs::path(f).replace_extension(".pdf"));
    ASSERT_NE(theirs.find("\nline "), std::string::npos) << "LibreOffice made no PDF";
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString((dir / f).string()));
    const fs::path ours = dir / fs::path(f).replace_extension(".pdf");
    KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    EXPECT_EQ(PagesLinesOf(ours), theirs);
  }
  fs::remove_all(dir);
}

// The words of a PDF in the order pdftotext gives them, with their left edges.
std::vector<std::pair<std::string, double>> WordPlaces(const fs::path &APdf) {
  const std::string xml = test::CommandOutput("pdftotext -bbox " + PagesQuoted(APdf) + " - 2>/dev/null");
  static const std::regex word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  std::vector<std::pair<std::string, double>> words;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
    words.emplace_back((*it)[2].str(), std::stod((*it)[1].str()));
  return words;
}

// A paragraph's list label stands where LibreOffice sets it, and its text after it: a label with
// no room before the text goes on to the paragraph's next stop (bullets too), and a label hangs
// before the left indent by the paragraph's own first-line indent, whatever its level gives. The
// fixtures come from Tests/data/rtf/labels/make_labels.py (the reader gives the label once, from the
// numbering, never the {\pntext} copy as text as well).
TEST(RtfReadPages, ListLabelsAndTheirTextStandWhereLibreOfficeSetsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDNStartFormats();
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-labels-");
  const std::vector<std::string> files = {"bullets_no_room.rtf", "bullets_no_room_stop.rtf", "bullets_hanging.rtf",
                                          "numbers_no_room.rtf", "numbers_hanging.rtf",      "list_level_hanging.rtf"};
  std::string convert = "cd " + PagesQuoted(dir) + " && timeout 300 soffice -env:UserInstallation=file://" +
                        (dir / "profile").string() + " --headless --norestore --convert-to pdf --outdir lo";
  for (const std::string &f : files) {
    fs::copy_file(test::DataFile("rtf/labels/" + f), dir / f);
    convert += " " + PagesQuoted(dir / f);
  }
  test::CommandOutput(convert + " >/dev/null 2>&1");
  for (const std::string &f : files) {
    SCOPED_TRACE(f);
    const auto theirs = WordPlaces(dir / "lo" / fs::path(f).replace_extension(".pdf"));
    ASSERT_FALSE(theirs.empty()) << "LibreOffice made no PDF";
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString((dir / f).string()));
    const fs::path ours = dir / fs::path(f).replace_extension(".pdf");
    KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    const auto mine = WordPlaces(ours);
    // The label is a word of its own, never joined to the text it would overprint.
    EXPECT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < std::min(mine.size(), theirs.size()); ++i) {
      EXPECT_EQ(mine[i].first, theirs[i].first) << "word " << i;
      EXPECT_NEAR(mine[i].second, theirs[i].second, 1.5) << theirs[i].first;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kdn
