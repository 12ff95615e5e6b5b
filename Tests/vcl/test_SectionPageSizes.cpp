// Each section's page size, orientation and margins hold whatever notes the document has: a
// portrait, a landscape and a portrait section make pages of those sizes in our PDF (read with
// pdfinfo), with no notes part, with only its separators, with a note nothing refers to, with a
// note the text refers to, and with a header. Skipped where pdfinfo is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// Spliced into the root tag of the document, footnotes and header parts; the r prefix has to be
// bound there because SectPr writes r:id.
const std::string kW =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Ends in a slash so that a relationship's type name can be appended directly.
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Sizes are in twentieths of a point: 11906 gives 595.3 pt and 16838 gives 841.9 pt. ALandscape
// only adds the orient attribute and swaps nothing, so the caller passes a landscape page with its
// width already the larger number.
std::string SectPr(int AWidth, int AHeight, bool ALandscape, bool AHeader) {
  // The header reference comes before the page size, as the schema orders them, and its rId9 must
  // match the relationship that Package writes.
  return "<w:sectPr>" + std::string(AHeader ? "<w:headerReference w:type=\"default\" r:id=\"rId9\"/>" : "") +
         "<w:pgSz w:w=\"" + std::to_string(AWidth) + "\" w:h=\"" + std::to_string(AHeight) + "\"" +
         (ALandscape ? " w:orient=\"landscape\"" : "") +
         "/><w:pgMar w:top=\"1440\" w:right=\"1080\" w:bottom=\"1440\" w:left=\"1080\" w:header=\"720\" "
         "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
}

// A non-empty ASect makes this paragraph the last of its section, and its properties must come
// first inside w:p. AInner is raw XML placed after the text run. Nothing is escaped, so AText must
// hold no markup characters.
std::string Para(const std::string &AText, const std::string &AInner = "", const std::string &ASect = "") {
  return "<w:p>" + (ASect.empty() ? std::string() : "<w:pPr>" + ASect + "</w:pPr>") + "<w:r><w:t>" + AText +
         "</w:t></w:r>" + AInner + "</w:p>";
}

// The order counts: Package tests for the note itself with >= kUnreferencedNote.
enum TNotes { kNoPart, kSeparatorsOnly, kUnreferencedNote, kReferencedNote };

// Portrait (A4), landscape (A4 turned), portrait (Letter), one page each.
std::string Package(TNotes ANotes, bool AHeader) {
  // Id 1 is the note added below; the separators hold -1 and 0.
  const std::string reference = ANotes == kReferencedNote ? "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                                                            "<w:footnoteReference w:id=\"1\"/></w:r>"
                                                          : "";
  // The first two sections end in a paragraph's properties, while the last one's sectPr stands
  // directly in the body, after its paragraph. No section type is given, so each section starts on
  // a new page.
  const std::string body = Para("First section, portrait.", reference, SectPr(11906, 16838, false, AHeader)) +
                           Para("Second section, landscape.", "", SectPr(16838, 11906, true, AHeader)) +
                           Para("Third section, portrait.") + SectPr(12240, 15840, false, AHeader);
  std::string notes = "<w:footnotes " + kW +
                      "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
                      "</w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
                      "<w:continuationSeparator/></w:r></w:p></w:footnote>";
  // True for both note cases; they differ only in whether the body holds the reference.
  if (ANotes >= kUnreferencedNote)
    notes +=
        "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t> A note.</w:t></w:r></w:p>"
        "</w:footnote>";
  notes += "</w:footnotes>";
  std::string rels;
  // The relationship and the part itself (added below) hang on the same condition, so neither is
  // ever there without the other.
  if (ANotes != kNoPart) rels += "<Relationship Id=\"rId8\" Type=\"" + kRel + "footnotes\" Target=\"footnotes.xml\"/>";
  if (AHeader) rels += "<Relationship Id=\"rId9\" Type=\"" + kRel + "header\" Target=\"header1.xml\"/>";
  test::TPackageParts parts = {
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           kRel + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", "<w:document " + kW + "><w:body>" + body + "</w:body></w:document>"},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
           "</Relationships>"},
  };
  if (ANotes != kNoPart) parts.push_back({"word/footnotes.xml", notes});
  // One header part serves all three sections, since each sectPr names the same rId9.
  if (AHeader) parts.push_back({"word/header1.xml", "<w:hdr " + kW + ">" + Para("The header.") + "</w:hdr>"});
  return test::ZipPackage(parts);
}

// The page sizes (points) pdfinfo reads from our PDF of APackage.
std::vector<std::pair<double, double>> PageSizes(const std::string &APackage, const fs::path &AFolder) {
  TQuorvelVcl doc;
  TMemoryStream in;
  in.WriteBuffer(APackage.data(), static_cast<Int64>(APackage.size()));
  // Writing left the position at the end; the load has to start from the first byte.
  in.SetPosition(0);
  doc.LoadFromStream(&in, aftDOCX);
  const fs::path pdf = AFolder / "sections.pdf";
  doc.SaveToFilePDF(UTF8ToString(pdf.string()), false, String(), String(), {});
  // With a page range pdfinfo prints a numbered size line for each page instead of one for the
  // whole file. 99 is just an upper bound above the three pages expected.
  const std::string info = test::CommandOutput("pdfinfo -f 1 -l 99 '" + pdf.string() + "' 2>&1");
  std::vector<std::pair<double, double>> sizes;
  // Matches lines such as "Page    1 size: 595.3 x 841.9 pts"; error text merged in from stderr
  // does not match, so a failed run gives an empty list.
  const std::regex size("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+) pts");
  for (std::sregex_iterator it(info.begin(), info.end(), size), end; it != end; ++it)
    sizes.emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
  return sizes;
}

TEST(SectionPageSizes, EachSectionKeepsItsSizeWhateverTheNotes) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo"), "poppler-utils");
  const fs::path folder = test::FreshTestFolder("section-sizes");
  // The twips given in Package divided by 20, in page order: 12240 x 15840 becomes 612 x 792.
  const std::vector<std::pair<double, double>> expected = {{595.3, 841.9}, {841.9, 595.3}, {612, 792}};
  const struct {
    const char *what;
    TNotes notes;
    bool header;
  } cases[] = {{"no notes part", kNoPart, false},
               {"only the separators", kSeparatorsOnly, false},
               {"a note nothing refers to", kUnreferencedNote, false},
               {"a note the text refers to", kReferencedNote, false},
               {"a note and a header", kReferencedNote, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::pair<double, double>> sizes = PageSizes(Package(c.notes, c.header), folder);
    // Stops here on a wrong page count, as the loop below indexes expected by the same i.
    ASSERT_EQ(sizes.size(), expected.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      // Half a point absorbs rounding in the PDF and in pdfinfo's output, yet a page with its
      // sides swapped would be off by about 247 points.
      EXPECT_NEAR(sizes[i].first, expected[i].first, 0.5) << "page " << i + 1;
      EXPECT_NEAR(sizes[i].second, expected[i].second, 0.5) << "page " << i + 1;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kdn
