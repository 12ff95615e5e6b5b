// A DOCX saved from a DOCX the library read looks as the original does to LibreOffice: cells stay
// under their grid columns, lines and grouped text boxes stay where they were, the document's
// defaults are what they were; and what the model does not draw (content controls inside a
// paragraph, property elements it does not use) comes back out of a save. The fixtures are built
// here; LibreOffice reads the original and our save, and the two readings are compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/StringList.h"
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
  // ARels and AParts: the main document's further relationships and the parts they name.
  TSavedPair(const std::string &AName, const std::string &ABody, const std::string &AStyles = kSizeOnlyStyles,
             const std::string &ARels = "", const test::Parts &AParts = {}) {
    Dir = test::FreshTestFolder(AName);
    const std::string rels = test::Rel("rIdStyles", "styles", "styles.xml") + ARels;
    test::Parts parts = {{"word/styles.xml", AStyles}};
    parts.insert(parts.end(), AParts.begin(), AParts.end());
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
  void Convert(const std::string &AFormat, const std::string &AFiles = "in.docx out.docx") const {
    test::CommandOutput("cd '" + Dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                        (Dir / "profile").string() + " --headless --norestore --convert-to " + AFormat + " " + AFiles +
                        " >/dev/null 2>&1");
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

namespace {

// A text box of a group, 100 x 50 points at AX, AY (EMU) of the group's space.
std::string GroupBox(int AX, int AY, const std::string &AText) {
  return "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"" + std::to_string(AX) + "\" y=\"" +
         std::to_string(AY) +
         "\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
         "</wps:spPr><wps:txbx><w:txbxContent>" +
         P(R_(AText)) + "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>";
}

// A group of 200 x 150 points placed by APositions (wp:positionH and wp:positionV), holding a
// text box at its top left corner and one 100 points right of it and 100 points below.
std::string Group(const std::string &APositions) {
  return "<w:p><w:r><w:t>Anchor</w:t></w:r><w:r><w:drawing><wp:anchor "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" distT=\"0\" "
         "distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"2\" behindDoc=\"0\" locked=\"0\" "
         "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>" +
         APositions +
         "<wp:extent cx=\"2540000\" cy=\"1905000\"/><wp:wrapNone/><wp:docPr id=\"1\" name=\"Group 1\"/><a:graphic "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
         "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\"><wpg:wgp "
         "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" "
         "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wpg:cNvGrpSpPr/>"
         "<wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1905000\"/><a:chOff x=\"0\" "
         "y=\"0\"/><a:chExt cx=\"2540000\" cy=\"1905000\"/></a:xfrm></wpg:grpSpPr>" +
         GroupBox(0, 0, "BoxOne") + GroupBox(1270000, 1270000, "BoxTwo") +
         "</wpg:wgp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>" + P(R_("After")) + kLetterPage;
}

}  // namespace

// The text boxes of a group aligned to the right and top of the margin stay at their places in
// the group after a save. Unedited, the group goes back as read: LibreOffice shows the save as it
// shows the file. Edited (a box's fill), the group is written from the model, its boxes apart:
// LibreOffice sets them where it sets those of the same group placed by offsets (the right edge
// of the margin less the group's width, the margin's top). LibreOffice sets the text of a group's
// box without the box's inner margin and that of a single box with it: the places may differ by
// that margin (7.2 points across, 3.6 down).
TEST(DocxSaveAsRead, TheTextBoxesOfAnAlignedGroupKeepTheirPlaces) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const std::string aligned = Group("<wp:positionH relativeFrom=\"margin\"><wp:align>right</wp:align></wp:positionH>"
                                    "<wp:positionV relativeFrom=\"margin\"><wp:align>top</wp:align></wp:positionV>");
  TSavedPair pair("quorvel-docx-saveasread-group", aligned);
  // The same group at the place its alignment gives it: 468 - 200 points right of the margin.
  TMemoryStream placed;
  test::MakeDocx(placed,
                 Group("<wp:positionH relativeFrom=\"margin\"><wp:posOffset>3403600</wp:posOffset></wp:positionH>"
                       "<wp:positionV relativeFrom=\"margin\"><wp:posOffset>0</wp:posOffset></wp:positionV>"),
                 test::Rel("rIdStyles", "styles", "styles.xml"), {{"word/styles.xml", kSizeOnlyStyles}});
  placed.SaveToFile((pair.Dir / "placed.docx").string());
  {
    test::Loaded doc(aligned, test::Rel("rIdStyles", "styles", "styles.xml"), {{"word/styles.xml", kSizeOnlyStyles}});
    TKDNLogPara *para = doc.Para(0);
    ASSERT_TRUE(para && para->Graphics() && para->Graphics()->Count() > 0);
    auto *box = dynamic_cast<TKDNGraphicRotate *>(para->Graphics()->Items(0));
    ASSERT_NE(box, nullptr);
    box->FFillColor = 0xFFFF00;
    TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((pair.Dir / "edited.docx").string()));
  }
  pair.Convert("pdf", "in.docx placed.docx out.docx edited.docx");
  const auto original = PdfWords(pair.Dir / "in.pdf");
  const auto unedited = PdfWords(pair.Dir / "out.pdf");
  for (const char *word : {"BoxOne", "BoxTwo"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(original.count(word));
    ASSERT_TRUE(unedited.count(word));
    EXPECT_NEAR(unedited.at(word).X, original.at(word).X, 1);
    EXPECT_NEAR(unedited.at(word).Y, original.at(word).Y, 1);
  }
  const auto expected = PdfWords(pair.Dir / "placed.pdf");
  const auto saved = PdfWords(pair.Dir / "edited.pdf");
  for (const char *word : {"BoxOne", "BoxTwo"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(expected.count(word));
    ASSERT_TRUE(saved.count(word));
    EXPECT_NEAR(saved.at(word).X, expected.at(word).X, 7.5);
    EXPECT_NEAR(saved.at(word).Y, expected.at(word).Y, 4);
  }
  // The second box lies 100 points right of the first and 100 points below it.
  EXPECT_NEAR(saved.at("BoxTwo").X - saved.at("BoxOne").X, 100, 1);
  EXPECT_NEAR(saved.at("BoxTwo").Y - saved.at("BoxOne").Y, 100, 1);
}

namespace {

// A content control inside a paragraph, and paragraph and run property elements the model does
// not use.
const std::string kKeptBody =
    "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:sdt><w:sdtPr><w:alias w:val=\"Customer\"/>"
    "<w:tag w:val=\"cust\"/><w:id w:val=\"42\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>Inside</w:t></w:r>"
    "</w:sdtContent></w:sdt><w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>"
    "<w:p><w:pPr><w:suppressLineNumbers/><w:suppressAutoHyphens/><w:mirrorIndents/><w:textAlignment "
    "w:val=\"center\"/></w:pPr><w:r><w:rPr><w:em w:val=\"dot\"/><w:effect w:val=\"blinkBackground\"/>"
    "<w:eastAsianLayout w:id=\"1\" w:combine=\"1\"/></w:rPr><w:t>Props</w:t></w:r><w:r><w:rPr><w:fitText "
    "w:val=\"1440\" w:id=\"7\"/><w:specVanish/></w:rPr><w:t>Fit</w:t></w:r></w:p>" +
    kLetterPage;

// What Python's XML reader finds in a package's main document: per w:sdt, the words of its
// properties and its text; per paragraph and run property element the model does not use, the
// text of the run or paragraph it stands in.
const char *const kListKept = R"(import sys, zipfile, xml.etree.ElementTree as ET
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
doc = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('word/document.xml'))
text = lambda e: ''.join(t.text or '' for t in e.iter(W + 't'))
# A switch is on without a value or with any of the values that say so.
attrs = lambda e: sorted((k[len(W):], 'on' if k == W + 'val' and v in ('1', 'true', 'on') else v)
                         for k, v in e.attrib.items() if not (k == W + 'val' and v in ('1', 'true', 'on')))
for p in doc.iter(W + 'p'):
    for sdt in p.findall(W + 'sdt'):
        pr = sdt.find(W + 'sdtPr')
        print('sdt', [(c.tag[len(W):], attrs(c)) for c in pr], text(sdt))
    ppr = p.find(W + 'pPr')
    for name in ('suppressLineNumbers', 'suppressAutoHyphens', 'mirrorIndents', 'textAlignment'):
        e = None if ppr is None else ppr.find(W + name)
        if e is not None: print(name, attrs(e), text(p))
    for r in p.iter(W + 'r'):
        rpr = r.find(W + 'rPr')
        for name in ('em', 'effect', 'eastAsianLayout', 'fitText', 'specVanish'):
            e = None if rpr is None else rpr.find(W + name)
            if e is not None: print(name, attrs(e), text(r))
)";

}  // namespace

// A content control inside a paragraph comes back around its text with its properties; property
// elements the model does not use come back where they were. LibreOffice reads the save as the
// original (the control as an input field, the properties as its own), and Python's XML reader
// finds every element of the original in the save.
TEST(DocxSaveAsRead, ContentControlsInAParagraphAndUnusedPropertiesAreKept) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  TSavedPair pair("quorvel-docx-saveasread-kept", kKeptBody);
  std::ofstream(pair.Dir / "list.py") << kListKept;
  auto listed = [&](const std::string &AName) {
    return test::CommandOutput("/usr/bin/python3 '" + (pair.Dir / "list.py").string() + "' '" +
                               (pair.Dir / AName).string() + "'");
  };
  const std::string original = listed("in.docx");
  ASSERT_NE(original.find("sdt [('alias', [('val', 'Customer')]), ('tag', [('val', 'cust')]), ('id', [('val', '42')]), "
                          "('text', [])] Inside"),
            std::string::npos)
      << original;
  ASSERT_NE(original.find("specVanish"), std::string::npos) << original;
  EXPECT_EQ(listed("out.docx"), original);
  pair.Convert("odt");
  // LibreOffice's reading: the paragraphs' text and the properties it gives them.
  auto reading = [&](const std::string &AName) {
    const std::string content = pair.OdtContent(AName);
    const size_t styles = content.find("<office:automatic-styles>");
    const size_t body = content.find("<office:text");
    if (styles == std::string::npos || body == std::string::npos) return std::make_pair(content, content);
    return std::make_pair(content.substr(styles, content.find("</office:automatic-styles>") - styles),
                          content.substr(body));
  };
  const auto in = reading("in"), out = reading("out");
  ASSERT_NE(in.second.find("<text:text-input"), std::string::npos) << in.second;
  ASSERT_NE(in.first.find("style:text-emphasize"), std::string::npos) << in.first;
  EXPECT_EQ(out.first, in.first);
  EXPECT_EQ(out.second, in.second);
}

namespace {

// An inline picture 100 x 50 points whose blip is ABlip, after the text AText.
std::string InlinePicture(const std::string &AText, const std::string &ABlip) {
  return "<w:p><w:r><w:t>" + AText +
         "</w:t></w:r><w:r><w:drawing><wp:inline "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" distT=\"0\" distB=\"0\" "
         "distL=\"0\" distR=\"0\"><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"1\" name=\"" +
         AText +
         "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
         "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
         "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"0\" "
         "name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip " +
         ABlip +
         "/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
         "cx=\"1270000\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

std::string Warnings(TKDNErrorManager &AErrors) {
  TStringList list;
  AErrors.GetWarnings(list);
  std::string text;
  for (int i = 0; i < list.Count(); ++i) text += StringToUTF8(list[i]) + "\n";
  return text;
}

}  // namespace

// A picture linked to an outside file (never fetched) and one whose part the package lacks are
// said as pictures not drawn, and a save keeps both drawings, the link with its outside target:
// LibreOffice reads the same frames and pictures from the save as from the original.
TEST(DocxSaveAsRead, LinkedAndMissingPicturesAreSaidAndKept) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const std::string body =
      InlinePicture("Linked", "r:link=\"rIdLink\"") + InlinePicture("Missing", "r:embed=\"rIdGone\"") + kLetterPage;
  const std::string rels = test::Rel("rIdStyles", "styles", "styles.xml") + "<Relationship Id=\"rIdLink\" Type=\"" +
                           test::R + "image\" Target=\"file:///nowhere/outside.png\" TargetMode=\"External\"/>" +
                           test::Rel("rIdGone", "image", "media/gone.png");
  const test::Parts parts = {{"word/styles.xml", kSizeOnlyStyles}};
  const fs::path dir = test::FreshTestFolder("quorvel-docx-saveasread-pictures");
  TMemoryStream original;
  test::MakeDocx(original, body, rels, parts);
  original.SaveToFile((dir / "in.docx").string());
  test::Loaded doc(body, rels, parts);
  EXPECT_NE(Warnings(doc.Errors).find("pictures not drawn: 2 pictures"), std::string::npos) << Warnings(doc.Errors);
  TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / "out.docx").string()));
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --norestore --convert-to odt in.docx out.docx >/dev/null 2>&1");
  // The frames and pictures LibreOffice reads, in order.
  auto frames = [&](const std::string &AName) {
    const std::string content = test::CommandOutput("unzip -p '" + (dir / (AName + ".odt")).string() + "' content.xml");
    std::string found;
    for (size_t at = content.find("<draw:"); at != std::string::npos; at = content.find("<draw:", at + 1))
      if (content.compare(at, 11, "<draw:frame") == 0 || content.compare(at, 11, "<draw:image") == 0)
        found += content.substr(at, content.find('>', at) - at + 1) + "\n";
    return found;
  };
  const std::string in = frames("in");
  ASSERT_NE(in.find("outside.png"), std::string::npos) << in;
  EXPECT_EQ(frames("out"), in);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Font sizes and raised or lowered positions beyond what can be set are bounded at 1638 points,
// and the load says so.
TEST(DocxSaveAsRead, AbsurdSizesAreBoundedAndSaid) {
  test::Loaded doc(P(R_("Huge", "<w:sz w:val=\"2147483647\"/>")) + P(R_("Up", "<w:position w:val=\"2147483647\"/>")) +
                   P(R_("Down", "<w:position w:val=\"-2147483647\"/>")) +
                   P(R_("Plain", "<w:sz w:val=\"24\"/><w:position w:val=\"6\"/>")));
  const TKDNCHPX *huge = doc.Para(0)->Runs()->GetItems(0)->CHPX();
  const TKDNCHPX *up = doc.Para(1)->Runs()->GetItems(0)->CHPX();
  const TKDNCHPX *down = doc.Para(2)->Runs()->GetItems(0)->CHPX();
  const TKDNCHPX *plain = doc.Para(3)->Runs()->GetItems(0)->CHPX();
  ASSERT_TRUE(huge && up && down && plain);
  EXPECT_EQ(huge->GetSize(), 1638);
  EXPECT_EQ(up->GetPosition(), 1638);
  EXPECT_EQ(down->GetPosition(), -1638);
  EXPECT_EQ(plain->GetSize(), 12);
  EXPECT_EQ(plain->GetPosition(), 3);
  EXPECT_NE(Warnings(doc.Errors).find("sizes out of range: 3 "), std::string::npos) << Warnings(doc.Errors);
}

namespace {

// Comments as a word processor writes them: the reference mark opens the first paragraph, the
// last paragraph has an id (under an ignorable prefix) that the extended part keys the resolved
// state to. The second comment is resolved.
const std::string kCommentedBody =
    "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Asked</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r>"
    "<w:commentReference w:id=\"0\"/></w:r></w:p><w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>Settled</w:t>"
    "</w:r><w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference w:id=\"1\"/></w:r></w:p>" +
    kLetterPage;

std::string CommentParagraph(const std::string &AId, const std::string &AInner) {
  return "<w:p w14:paraId=\"" + AId + "\" w14:textId=\"77777777\">" + AInner + "</w:p>";
}

const std::string kAnnotationRef = "<w:r><w:annotationRef/></w:r>";

const std::string kCommentsPart =
    "<w:comments " + test::NS +
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">"
    "<w:comment w:id=\"0\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:00Z\" w:initials=\"A\">" +
    CommentParagraph("1A000001", kAnnotationRef + "<w:r><w:t>Why this?</w:t></w:r>") +
    CommentParagraph("1A000002", "<w:r><w:t>And that?</w:t></w:r>") +
    "</w:comment><w:comment w:id=\"1\" w:author=\"Bob\" w:date=\"2024-01-02T03:05:00Z\" w:initials=\"B\">" +
    CommentParagraph("1A000003", kAnnotationRef + "<w:r><w:t>Done with.</w:t></w:r>") + "</w:comment></w:comments>";

const std::string kCommentsExPart =
    "<w15:commentsEx xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" mc:Ignorable=\"w15\">"
    "<w15:commentEx w15:paraId=\"1A000002\" w15:done=\"0\"/><w15:commentEx w15:paraId=\"1A000003\" "
    "w15:done=\"1\"/></w15:commentsEx>";

// Each annotation of an ODT's content as LibreOffice wrote it: its resolved state and its
// paragraphs' text, one line each.
std::string Annotations(const std::string &AContent) {
  std::string out;
  for (size_t at = AContent.find("<office:annotation "); at != std::string::npos;
       at = AContent.find("<office:annotation ", at + 1)) {
    const size_t end = AContent.find("</office:annotation>", at);
    if (end == std::string::npos) break;
    const std::string note = AContent.substr(at, end - at);
    const size_t resolved = note.find("loext:resolved=\"");
    out +=
        resolved == std::string::npos ? "?" : note.substr(resolved + 16, note.find('"', resolved + 16) - resolved - 16);
    for (size_t p = note.find("<text:p"); p != std::string::npos; p = note.find("<text:p", p + 1)) {
      const size_t close = note.find('>', p);
      std::string text;
      if (note[close - 1] != '/') {
        const std::string inner = note.substr(close + 1, note.find("</text:p>", close) - close - 1);
        bool tag = false;
        for (char c : inner) {
          if (c == '<' || c == '>')
            tag = c == '<';
          else if (!tag)
            text += c;
        }
      }
      out += " [" + text + "]";
    }
    out += "\n";
  }
  return out;
}

}  // namespace

// LibreOffice reads a saved comment with the lines it had (no empty first line before them) and
// with its resolved state.
TEST(DocxSaveAsRead, CommentsKeepTheirLinesAndResolvedState) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const std::string rels =
      test::Rel("rIdC", "comments", "comments.xml") +
      "<Relationship Id=\"rIdX\" Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" "
      "Target=\"commentsExtended.xml\"/>";
  TSavedPair pair("quorvel-docx-saveasread-comments", kCommentedBody, kSizeOnlyStyles, rels,
                  {{"word/comments.xml", kCommentsPart}, {"word/commentsExtended.xml", kCommentsExPart}});
  pair.Convert("odt");
  const std::string original = Annotations(pair.OdtContent("in"));
  ASSERT_EQ(original, "false [Why this?] [And that?]\ntrue [Done with.]\n");
  EXPECT_EQ(Annotations(pair.OdtContent("out")), original);
}

namespace {

std::string HeightRow(const std::string &ARule, const std::string &AText) {
  return "<w:tr><w:trPr><w:trHeight w:val=\"" + std::string(ARule == "exact" ? "300" : "900") + "\" w:hRule=\"" +
         ARule + "\"/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + P(R_(AText)) +
         "</w:tc></w:tr>";
}

// The height properties LibreOffice gives each table row of an ODT's content, in row order.
std::string RowHeights(const std::string &AContent) {
  std::map<std::string, std::string> styles;  // row style name: its height attributes
  for (size_t at = AContent.find("style:family=\"table-row\""); at != std::string::npos;
       at = AContent.find("style:family=\"table-row\"", at + 1)) {
    const size_t open = AContent.rfind("<style:style ", at);
    const size_t name = AContent.find("style:name=\"", open) + 12;
    const size_t props = AContent.find("<style:table-row-properties", at);
    const std::string tag = AContent.substr(props, AContent.find('>', props) - props);
    std::string heights;
    for (const char *attr : {"style:row-height=\"", "style:min-row-height=\""}) {
      const size_t a = tag.find(std::string(" ") + attr);
      if (a != std::string::npos) heights += tag.substr(a + 1, tag.find('"', a + std::strlen(attr) + 1) - a) + " ";
    }
    styles[AContent.substr(name, AContent.find('"', name) - name)] = heights;
  }
  std::string out;
  for (size_t at = AContent.find("<table:table-row"); at != std::string::npos;
       at = AContent.find("<table:table-row", at + 1)) {
    const std::string tag = AContent.substr(at, AContent.find('>', at) - at);
    const size_t name = tag.find("table:style-name=\"");
    out += (name == std::string::npos ? std::string("none")
                                      : styles[tag.substr(name + 18, tag.find('"', name + 18) - name - 18)]) +
           "\n";
  }
  return out;
}

}  // namespace

// LibreOffice reads a saved table's rows with the heights and rules the original gave them: an
// exact height stays exact (text cut to it), a least height stays a least height. (An automatic
// rule, whose value the format says to pass over, LibreOffice reads as a least height: no row of
// that kind is compared.)
TEST(DocxSaveAsRead, RowHeightRulesAreKept) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const std::string table =
      "<w:tbl><w:tblPr><w:tblW w:w=\"3000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol "
      "w:w=\"3000\"/></w:tblGrid>" +
      HeightRow("exact", "Exact") + HeightRow("atLeast", "Least") + "</w:tbl>";
  TSavedPair pair("quorvel-docx-saveasread-rowheights", table + P(R_("End")) + kLetterPage);
  pair.Convert("odt");
  const std::string original = RowHeights(pair.OdtContent("in"));
  // The first row exact, the second at least (in whatever unit LibreOffice writes).
  ASSERT_EQ(original.find("style:row-height="), 0u) << original;
  ASSERT_EQ(original.find("style:min-row-height="), original.find('\n') + 1) << original;
  EXPECT_EQ(RowHeights(pair.OdtContent("out")), original);
}
