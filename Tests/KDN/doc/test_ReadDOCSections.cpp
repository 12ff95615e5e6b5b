// Each section of a Word 97-2003 file shows its own headers and footers on its pages and through a
// DOCX save: the files are LibreOffice's of small DOCX documents of two and three sections, and
// what each section shows is LibreOffice's reading of the same file, and its PDF of it
// (Tests/data/doc/sections/make_sections.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "DocRead.h"
#include "PdftotextPages.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The words of a header or footer part: its paragraphs' texts, blank ones left out, joined by a
// blank (as the script lists them).
std::string StoryWords(const std::string &AXml) {
  std::string out;
  const std::regex para("<w:p[ >][\\s\\S]*?</w:p>|<w:p/>"), text("<w:t(?: [^>]*)?>([^<]*)</w:t>");
  for (std::sregex_iterator p(AXml.begin(), AXml.end(), para), end; p != end; ++p) {
    const std::string xml = p->str();
    std::string words;
    for (std::sregex_iterator t(xml.begin(), xml.end(), text); t != end; ++t) words += (*t)[1].str();
    if (words.find_first_not_of(' ') == std::string::npos) continue;
    out += (out.empty() ? "" : " ") + words;
  }
  return out;
}

// What each section of a DOCX package shows, listed as the script lists LibreOffice's reading: a
// section naming no story of a kind goes on with the one before it.
std::string SectionListing(const std::string &AZip) {
  std::map<std::string, std::string> parts = test::PackageParts(AZip);
  const std::string &rels = parts["word/_rels/document.xml.rels"], &doc = parts["word/document.xml"];
  std::map<std::string, std::string> targets;
  const std::regex rel("<Relationship [^>]*?Id=\"([^\"]+)\"[^>]*?Target=\"([^\"]+)\""),
      rel2("<Relationship [^>]*?Target=\"([^\"]+)\"[^>]*?Id=\"([^\"]+)\"");
  for (std::sregex_iterator r(rels.begin(), rels.end(), rel), end; r != end; ++r) targets[(*r)[1]] = (*r)[2];
  for (std::sregex_iterator r(rels.begin(), rels.end(), rel2), end; r != end; ++r) targets[(*r)[2]] = (*r)[1];
  std::ostringstream out;
  std::map<std::string, std::string> shown;  // "header default" -> words
  const std::regex sect("<w:sectPr[ >][\\s\\S]*?</w:sectPr>"),
      ref("<w:(header|footer)Reference [^>]*?w:type=\"(\\w+)\"[^>]*?r:id=\"([^\"]+)\"");
  int n = 0;
  for (std::sregex_iterator s(doc.begin(), doc.end(), sect), end; s != end; ++s) {
    const std::string xml = s->str();
    ++n;
    for (std::sregex_iterator r(xml.begin(), xml.end(), ref); r != end; ++r)
      shown[(*r)[1].str() + " " + (*r)[2].str()] = StoryWords(parts["word/" + targets[(*r)[3]]]);
    const bool title = std::regex_search(xml, std::regex("<w:titlePg ?/>|<w:titlePg w:val=\"(1|true|on)\""));
    for (const char *kind : {"header default", "footer default", "header first", "footer first"}) {
      if (!title && std::string(kind).find("first") != std::string::npos) continue;
      const std::string &words = shown[kind];
      if (!words.empty()) out << "section " << n << " " << kind << ": " << words << "\n";
    }
  }
  return out.str();
}

}  // namespace

// Before, every section after the first showed the first one's: "HeadTwo", "FootTwo",
// "FirstFootTwo" and "HeadThree" were in no save. Title pages (one section; two, the second going
// on with the first's stories) keep their first-page headers and footers.
TEST(ReadDOCSections, EachSectionKeepsItsOwnHeadersAndFooters) {
  for (const char *name : {"two", "three", "marked", "title", "titles"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/sections/") + name + ".doc"));
    const std::string zip = test::DocxSaveBytes(*read.Doc);
    // Section headers sorted as the script lists them: default before first, headers first.
    auto order = [](const std::string &AListing) {
      std::istringstream in(AListing);
      std::map<std::string, std::string> lines;
      for (std::string line; std::getline(in, line);) lines[line.substr(0, line.find(':'))] = line;
      std::string out;
      for (const auto &[key, line] : lines) out += line + "\n";
      return out;
    };
    EXPECT_EQ(order(SectionListing(zip)),
              order(test::ReadFileBytes(test::DataFile(std::string("doc/sections/") + name + ".sections.txt"))));
  }
}

// Before, the pages of every section after the first showed the first section's header and footer
// ("HeadOne", "FootOne" on the second section's page where LibreOffice prints "HeadTwo",
// "FootTwo"; a title page's "FirstFootTwo" was printed nowhere).
// A section that follows another on the same page (continuous) shows its first-page header nowhere
// after it (before: on the page after the one it began on, as if it began there).
TEST(ReadDOCSections, EachSectionsPagesShowItsOwnHeadersAndFooters) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  for (const char *name : {"two", "three", "marked", "title", "titles", "form"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/sections/") + name + ".doc"));
    const fs::path dir = test::FreshTestFolder("quorvel-doc-section-pages");
    KDNExportPDFToFile(read.Doc.get(), UTF8ToString((dir / "f.pdf").string()), TKDNPdfExportOptions());
    // Each page's lines that hold text, as the script lists them.
    const std::string pages = test::PdftotextPageLines(dir / "f.pdf");
    fs::remove_all(dir);
    EXPECT_EQ(pages, test::ReadFileBytes(test::DataFile(std::string("doc/sections/") + name + ".pages.txt")));
  }
}
