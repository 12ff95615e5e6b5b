// Each section keeps its own headers and footers through a DOCX save, as the file named them: the
// first-page, even-page and default ones, an empty one (which keeps an earlier section's off the
// section's pages) and none (the section goes on with the one before it). A package without
// settings gains none that change how its paragraphs are spaced. A field keeps its lock, a form
// field its word on calculating, a page number without a stored result its marks' style. A content
// control inside another in a line stays inside it. The fixtures are made by
// Tests/data/docx-sections-kept/make_sections_kept.py, with the words each page shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DocxLoaded.h"
#include "DocxPackageCheck.h"
#include "DocxSavedTwice.h"
#include "DocxTestSupport.h"
#include "LibreOfficePdfs.h"
#include "RequireTool.h"
#include "SectionStoriesCheck.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "rtl/Streams.h"

namespace kdn::test {
namespace {

namespace fs = std::filesystem;

using TPages = std::vector<std::pair<std::string, std::string>>;

// The words each page of the fixture shows at its top and bottom, as its script wrote them.
TPages FixturePages() {
  TPages pages;
  std::ifstream in(DataFile("docx-sections-kept/sections-kept.pages"));
  for (std::string line; std::getline(in, line);)
    if (const size_t bar = line.find('|'); bar != std::string::npos)
      pages.emplace_back(line.substr(0, bar), line.substr(bar + 1));
  return pages;
}

std::unique_ptr<TMemoryStream> FixturePackage(const char *AName = "sections-kept.docx") {
  const std::string bytes = ReadFileBytes(DataFile(std::string("docx-sections-kept/") + AName).string());
  auto pkg = std::make_unique<TMemoryStream>();
  pkg->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return pkg;
}

std::unique_ptr<TMemoryStream> Save(TKDNLogDocEditor &ADoc) {
  auto saved = std::make_unique<TMemoryStream>();
  TKDNWriteDOCX(&ADoc).SaveToStream(saved.get());
  return saved;
}

// Per section of a package, the references it names with the words of the part each names, in
// the order of their names: "footer default FootOne; header even EvenOne; ..." (an empty part: "-").
std::vector<std::string> SectionReferences(TMemoryStream &APkg) {
  const std::string document = PartText(APkg, "word/document.xml");
  const std::string rels = PartText(APkg, "word/_rels/document.xml.rels");
  auto target = [&](const std::string &AId) {
    std::smatch m, t;
    const std::regex relationship("<Relationship [^>]*Id=\"" + AId + "\"[^>]*>");
    const std::string rel = std::regex_search(rels, m, relationship) ? m.str(0) : std::string();
    return std::regex_search(rel, t, std::regex("Target=\"/?(?:word/)?([^\"]+)\"")) ? t.str(1) : std::string();
  };
  std::vector<std::string> out;
  const std::regex sect("<w:sectPr[ >][\\s\\S]*?</w:sectPr>"), ref("<w:(header|footer)Reference ([^>]*)>");
  for (auto s = std::sregex_iterator(document.begin(), document.end(), sect); s != std::sregex_iterator(); ++s) {
    std::set<std::string> line;
    const std::string text = s->str(0);
    for (auto r = std::sregex_iterator(text.begin(), text.end(), ref); r != std::sregex_iterator(); ++r) {
      const std::string attrs = r->str(2);
      std::smatch type, id;
      std::regex_search(attrs, type, std::regex("w:type=\"(\\w+)\""));
      std::regex_search(attrs, id, std::regex("r:id=\"(\\w+)\""));
      // The part's text: its names and attributes are none of it.
      std::string shown;
      const std::string part = PartText(APkg, "word/" + target(id.str(1)));
      const std::regex words("<w:t(?: [^>]*)?>([^<]*)</w:t>");
      for (auto w = std::sregex_iterator(part.begin(), part.end(), words); w != std::sregex_iterator(); ++w)
        shown += w->str(1);
      line.insert(r->str(1) + " " + type.str(1) + " " + (shown.empty() ? "-" : shown));
    }
    std::string all;
    for (const std::string &one : line) all += one + "; ";
    out.push_back(all);
  }
  return out;
}

// Every section names what it named in the file, each part holding what it held, through a save
// and a save of that save; and our pages show what the fixture's pages show, as read and as saved.
TEST(DocxSectionsKept, EachSectionKeepsItsOwnHeadersAndFooters) {
  const TPages pages = FixturePages();
  ASSERT_EQ(pages.size(), 7u);
  std::unique_ptr<TMemoryStream> original = FixturePackage();
  const std::vector<std::string> named = SectionReferences(*original);
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[1], "");
  TDocxLoaded read(*original);
  EXPECT_EQ(OurPageStories(read.Doc), pages);
  std::unique_ptr<TMemoryStream> saved = Save(read.Doc);
  EXPECT_EQ(DocxPackageFaults(*saved), "");
  EXPECT_EQ(SectionReferences(*saved), named);
  TDocxLoaded again(*saved);
  EXPECT_EQ(OurPageStories(again.Doc), pages);
  std::unique_ptr<TMemoryStream> savedAgain = Save(again.Doc);
  EXPECT_EQ(SectionReferences(*savedAgain), named);
  EXPECT_EQ(PartText(*savedAgain, "word/document.xml"), PartText(*saved, "word/document.xml"));
}

// LibreOffice shows on each page of the file and of our save what the fixture's pages show.
TEST(DocxSectionsKeptPeers, LibreOfficeShowsEachSectionsOwnInTheSave) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = FreshTestFolder("quorvel-docx-sections-kept");
  std::unique_ptr<TMemoryStream> original = FixturePackage();
  TDocxLoaded read(*original);
  LibreOfficePdfs(dir, {{"original.docx", StreamBytes(*original)}, {"saved.docx", StreamBytes(*Save(read.Doc))}});
  TSectionStoriesFixture expected{"sections-kept", {}, {}, {}, FixturePages()};
  for (const char *which : {"original", "saved"}) {
    SCOPED_TRACE(which);
    EXPECT_EQ(PdfPageStoryFaults(dir / (std::string(which) + ".pdf"), expected), "");
  }
}

// A package without settings adds up the spacing of two paragraphs: its save writes no settings
// while the model needs none, and where it needs some (mirrored margins) they say that spacing adds
// up; read again, either spaces as the file did.
TEST(DocxSectionsKept, APackageWithoutSettingsGainsNoneThatRespaceIt) {
  std::unique_ptr<TMemoryStream> original = FixturePackage("no-settings.docx");
  for (const bool needs : {false, true}) {
    SCOPED_TRACE(needs ? "settings needed" : "none needed");
    TDocxLoaded read(*original);
    ASSERT_FALSE(read.Doc.DOP()->FCollapseAllParaSpacing);
    read.Doc.DOP()->FMirrorMargins = needs;
    std::unique_ptr<TMemoryStream> saved = Save(read.Doc);
    EXPECT_EQ(DocxPackageFaults(*saved), "");
    const std::string settings = PartText(*saved, "word/settings.xml");
    EXPECT_EQ(settings == "<missing>", !needs) << settings;
    if (needs) {
      EXPECT_NE(settings.find("<w:doNotUseHTMLParagraphAutoSpacing"), std::string::npos) << settings;
    }
    TDocxLoaded again(*saved);
    EXPECT_FALSE(again.Doc.DOP()->FCollapseAllParaSpacing);
    EXPECT_EQ(again.Doc.DOP()->FMirrorMargins, needs);
  }
}

// Each thing a field said is said again by a save and by a save of that save: (part, what, how
// many at least).
TEST(DocxSectionsKept, FieldsKeepWhatTheirMarksSaid) {
  const struct {
    const char *Part, *What;
    int AtLeast;
  } cases[] = {
      {"word/document.xml", R"x(<w:fldChar w:fldCharType="begin" w:fldLock="(1|true|on)")x", 1},
      {"word/document.xml", R"x(<w:calcOnExit w:val="(0|false|off)")x", 1},
      // The page number, without a stored result, in the style its marks' runs were set in.
      {"word/footer\\d*\\.xml", R"(<w:rPr><w:rStyle w:val="PageNumber"/>)", 1},
  };
  std::unique_ptr<TMemoryStream> original = FixturePackage("fields-kept.docx");
  TDocxLoaded read(*original);
  TDocxSavedTwice saves(read.Doc);
  TMemoryStream *saved = &saves.Once, *savedAgain = &saves.Twice;
  for (TMemoryStream *pkg : {original.get(), saved, savedAgain})
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(pkg == original.get() ? "file " : pkg == saved ? "save " : "save of save ") +
                   c.What);
      std::string text;
      for (const auto &[name, data] : PackageEntries(*pkg))
        if (std::regex_match(name, std::regex(c.Part))) text += PartText(*pkg, name);
      const std::regex what(c.What);
      EXPECT_GE(std::distance(std::sregex_iterator(text.begin(), text.end(), what), std::sregex_iterator()),
                c.AtLeast)
          << text;
    }
}

// A check box control around a control of its own keeps both, the one inside the other, with the
// box's properties and the inner control's, through a save and a save of that save.
TEST(DocxSectionsKept, AControlInsideAnotherInALineStaysInside) {
  const std::regex nested(
      "<w:sdt><w:sdtPr>(?:(?!</w:sdtPr>)[\\s\\S])*<w14:checkbox[^>]*><w14:checked w14:val=\"1\"/>"
      "(?:(?!</w:sdtPr>)[\\s\\S])*</w:sdtPr><w:sdtContent><w:sdt><w:sdtPr><w:id w:val=\"1047223665\"/><w:text/>"
      "</w:sdtPr><w:sdtContent><w:r>(?:(?!</w:r>)[\\s\\S])*<w:t>\u2612</w:t></w:r></w:sdtContent></w:sdt>"
      "</w:sdtContent></w:sdt><w:r><w:t xml:space=\"preserve\"> done</w:t>");
  std::unique_ptr<TMemoryStream> original = FixturePackage("controls-kept.docx");
  TDocxLoaded read(*original);
  TDocxSavedTwice saves(read.Doc);
  TMemoryStream *saved = &saves.Once, *savedAgain = &saves.Twice;
  for (TMemoryStream *pkg : {original.get(), saved, savedAgain}) {
    SCOPED_TRACE(pkg == original.get() ? "file" : pkg == saved ? "save" : "save of save");
    const std::string document = PartText(*pkg, "word/document.xml");
    EXPECT_TRUE(std::regex_search(document, nested)) << document;
  }
}

// The tops of the lines "Line0" ... of page one of a PDF, in points, one blank between them.
std::string LineTops(const fs::path &APdf) {
  const std::string boxes = CommandOutput("pdftotext -bbox -f 1 -l 1 '" + APdf.string() + "' - 2>/dev/null");
  std::string tops;
  const std::regex word("yMin=\"([0-9.]+)\"[^>]*>Line[0-9]<");
  for (auto w = std::sregex_iterator(boxes.begin(), boxes.end(), word); w != std::sregex_iterator(); ++w)
    // bare round: whole points of a PDF's word boxes, only to compare two readings
    tops += (tops.empty() ? "" : " ") + std::to_string(static_cast<int>(std::lround(std::stod(w->str(1)))));
  return tops;
}

// LibreOffice spaces the paragraphs of our save of a package without settings as those of the file,
// and of a save whose model needs settings too.
TEST(DocxSectionsKeptPeers, LibreOfficeSpacesThePackageWithoutSettingsAsSaved) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = FreshTestFolder("quorvel-docx-no-settings");
  std::unique_ptr<TMemoryStream> original = FixturePackage("no-settings.docx");
  std::vector<std::pair<std::string, std::string>> files = {{"original.docx", StreamBytes(*original)}};
  for (const bool needs : {false, true}) {
    TDocxLoaded read(*original);
    read.Doc.DOP()->FMirrorMargins = needs;
    files.emplace_back(needs ? "needs.docx" : "saved.docx", StreamBytes(*Save(read.Doc)));
  }
  LibreOfficePdfs(dir, files);
  const std::string tops = LineTops(dir / "original.pdf");
  ASSERT_EQ(std::count(tops.begin(), tops.end(), ' '), 4) << tops;
  EXPECT_EQ(LineTops(dir / "saved.pdf"), tops);
  EXPECT_EQ(LineTops(dir / "needs.pdf"), tops);
}

}  // namespace
}  // namespace kdn::test
