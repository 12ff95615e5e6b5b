// A DOCX saved from a DOCX the library read looks as the original does to LibreOffice: cells stay
// under their grid columns, lines and grouped text boxes stay where they were, the document's
// defaults are what they were; and what the model does not draw (content controls inside a
// paragraph, property elements it does not use) comes back out of a save. The fixtures are built
// here; LibreOffice reads the original and our save, and the two readings are compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::P;
using kdn::test::R_;

namespace {

namespace fs = std::filesystem;

// A letter page with margins of an inch, so that both readings lay out on the same page.
const std::string kLetterPage =
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
    "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";

// Document defaults that name a size and nothing else: no font, no paragraph defaults.
const std::string kSizeOnlyStyles = "<w:styles " + test::NS +
                                    "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr>"
                                    "</w:rPrDefault></w:docDefaults></w:styles>";

// The original package (in.docx, with the styles part AStyles) and our save of what the reader
// made of it (out.docx), in a fresh folder.
struct TSavedPair {
  fs::path Dir;
  TSavedPair(const std::string &AName, const std::string &ABody, const std::string &AStyles = kSizeOnlyStyles) {
    Dir = test::FreshTestFolder(AName);
    const std::string rels = test::Rel("rIdStyles", "styles", "styles.xml");
    const test::Parts parts = {{"word/styles.xml", AStyles}};
    TMemoryStream original;
    test::MakeDocx(original, ABody, rels, parts);
    original.SaveToFile((Dir / "in.docx").string());
    test::Loaded doc(ABody, rels, parts);
    TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((Dir / "out.docx").string()));
  }
  ~TSavedPair() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  // LibreOffice's conversion of both into AFormat (pdf, odt).
  void Convert(const std::string &AFormat) const {
    test::CommandOutput("cd '" + Dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                        (Dir / "profile").string() + " --headless --norestore --convert-to " + AFormat +
                        " in.docx out.docx >/dev/null 2>&1");
  }
  std::string OdtContent(const std::string &AName) const {
    return test::CommandOutput("unzip -p '" + (Dir / (AName + ".odt")).string() + "' content.xml");
  }
};

struct TWordAt {
  int Page = 0;
  double X = 0, Y = 0;
};

double AttrNumber(const std::string &ALine, const std::string &AName) {
  const size_t at = ALine.find(" " + AName + "=\"");
  return at == std::string::npos ? -1 : std::atof(ALine.c_str() + at + AName.size() + 3);
}

// Each word of a PDF with the page it is on and its left and top edges in points (the first of
// equal words), as pdftotext finds them.
std::map<std::string, TWordAt> PdfWords(const fs::path &APdf) {
  const std::string text = test::CommandOutput("pdftotext -bbox '" + APdf.string() + "' -");
  std::map<std::string, TWordAt> words;
  int page = 0;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    if (line.find("<page ") != std::string::npos) ++page;
    const size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    const size_t start = line.find('>', open) + 1;
    const std::string word = line.substr(start, line.find("</word>", start) - start);
    words.emplace(word, TWordAt{page, AttrNumber(line, "xMin"), AttrNumber(line, "yMin")});
  }
  return words;
}

// Every word of the original's reading stands on the same page at the same place in the save's.
void ExpectSamePlaces(const TSavedPair &APair) {
  const auto original = PdfWords(APair.Dir / "in.pdf");
  const auto saved = PdfWords(APair.Dir / "out.pdf");
  ASSERT_FALSE(original.empty());
  for (const auto &[word, at] : original) {
    SCOPED_TRACE(word);
    auto it = saved.find(word);
    ASSERT_NE(it, saved.end());
    EXPECT_EQ(it->second.Page, at.Page);
    EXPECT_NEAR(it->second.X, at.X, 0.5);
    EXPECT_NEAR(it->second.Y, at.Y, 0.5);
  }
}

std::string Cell(const std::string &AText) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + P(R_(AText)) + "</w:tc>";
}

}  // namespace

// Rows that leave grid columns empty before their first cell or after their last keep their
// cells under the columns they stood under.
TEST(DocxSaveAsRead, CellsStayUnderTheirGridColumns) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const std::string table =
      "<w:tbl><w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
      "<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
      Cell("Aone") + Cell("Bone") + Cell("Cone") +
      "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:wBefore w:w=\"2000\" w:type=\"dxa\"/></w:trPr>" +
      Cell("Btwo") + Cell("Ctwo") + "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"2\"/></w:trPr>" + Cell("Cthree") +
      "</w:tr><w:tr><w:trPr><w:gridAfter w:val=\"2\"/><w:wAfter w:w=\"4000\" w:type=\"dxa\"/></w:trPr>" +
      Cell("Afour") + "</w:tr></w:tbl>";
  TSavedPair pair("quorvel-docx-saveasread-grid", table + P(R_("End")) + kLetterPage);
  pair.Convert("pdf");
  const auto original = PdfWords(pair.Dir / "in.pdf");
  // The original's reading puts the cells under their columns.
  ASSERT_TRUE(original.count("Btwo") && original.count("Bone") && original.count("Cthree"));
  ASSERT_NEAR(original.at("Btwo").X, original.at("Bone").X, 0.5);
  ASSERT_NEAR(original.at("Cthree").X, original.at("Cone").X, 0.5);
  ExpectSamePlaces(pair);
}

// A VML line is saved beside the rectangle that stands with it, where it was.
TEST(DocxSaveAsRead, VmlLinesAreKept) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const std::string vml =
      "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
  const std::string body =
      "<w:p><w:r><w:t>Before</w:t></w:r><w:r><w:pict " + vml +
      "><v:line from=\"20pt,10pt\" to=\"220pt,10pt\" strokecolor=\"#FF0000\" strokeweight=\"2pt\" "
      "style=\"position:absolute;z-index:1\"/></w:pict></w:r><w:r><w:pict " +
      vml +
      "><v:rect style=\"position:absolute;margin-left:0;margin-top:60pt;width:100pt;height:30pt;z-index:2\" "
      "fillcolor=\"#0000FF\"/></w:pict></w:r></w:p>" +
      P(R_("After")) + kLetterPage;
  TSavedPair pair("quorvel-docx-saveasread-line", body);
  pair.Convert("odt");
  // The line's end points as LibreOffice reads them.
  auto lines = [&](const std::string &AName) {
    const std::string content = pair.OdtContent(AName);
    std::vector<std::string> found;
    for (size_t at = content.find("<draw:line "); at != std::string::npos; at = content.find("<draw:line ", at + 1)) {
      const std::string tag = content.substr(at, content.find('>', at) - at);
      std::string ends;
      for (const char *name : {"svg:x1", "svg:y1", "svg:x2", "svg:y2"}) {
        const size_t a = tag.find(std::string(" ") + name + "=\"");
        ends += a == std::string::npos ? "?" : tag.substr(a + 1, tag.find('"', a + 9) - a);
        ends += " ";
      }
      found.push_back(ends);
    }
    return found;
  };
  const std::vector<std::string> original = lines("in");
  ASSERT_EQ(original.size(), 1u);
  EXPECT_EQ(lines("out"), original);
}

// Defaults that name no font and no paragraph spacing are saved so: LibreOffice sets the save's
// text in the original's font, with the original's spacing (a word processor's defaults for such
// a file: no space after, single lines).
TEST(DocxSaveAsRead, DefaultsNamingNoFontOrSpacingLookTheSame) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdffonts"), "poppler-utils");
  TSavedPair pair("quorvel-docx-saveasread-defaults",
                  P(R_("First paragraph of the text")) + P(R_("Second paragraph")) + P(R_("Third")) + kLetterPage);
  pair.Convert("pdf");
  // The fonts' names without the subset tags.
  auto fonts = [&](const std::string &AName) {
    const std::string list = test::CommandOutput("pdffonts '" + (pair.Dir / (AName + ".pdf")).string() + "'");
    std::vector<std::string> names;
    for (size_t at = list.find('+'); at != std::string::npos; at = list.find('+', at + 1))
      names.push_back(list.substr(at + 1, list.find(' ', at) - at - 1));
    return names;
  };
  ASSERT_FALSE(fonts("in").empty());
  EXPECT_EQ(fonts("out"), fonts("in"));
  ExpectSamePlaces(pair);
}
