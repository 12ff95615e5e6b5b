// What a DOCX save keeps of what it read although the layout does not use it: each section's own
// headers, footers and page setup, table styles' conditional formats, the wrap and place of
// floating objects, properties the format says (raised and sunk letters, distributed alignment,
// automatic spacing) and content controls around paragraphs, rows and cells; and what the reader
// makes of a tab in the text and of embedded objects. Fixtures are built here; LibreOffice reads
// the saves where it can tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DocxLoaded.h"
#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxSavedTwice.h"
#include "DocxTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "TextCount.h"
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
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::PartText;
using kdn::test::R_;
using kdn::test::Rel;

namespace {

namespace fs = std::filesystem;

// The value of attribute AName in the element of AText that starts at AAt.
std::string Attr(const std::string &AText, size_t AAt, const std::string &AName) {
  const size_t end = AText.find('>', AAt);
  const size_t at = AText.find(" " + AName + "=\"", AAt);
  if (at == std::string::npos || at > end) return "";
  const size_t from = at + AName.size() + 3;
  return AText.substr(from, AText.find('"', from) - from);
}

// The text of the part that the main document's relationship ARId names.
std::string PartOfRel(TMemoryStream &APkg, const std::string &ARId) {
  const std::string rels = PartText(APkg, "word/_rels/document.xml.rels");
  const size_t at = rels.find("Id=\"" + ARId + "\"");
  if (at == std::string::npos) return "<no relationship " + ARId + ">";
  const size_t start = rels.rfind('<', at);
  return PartText(APkg, "word/" + Attr(rels, start, "Target"));
}

// Per section of the saved document, in order: the text of each header and footer part it
// names ("header default: ..."), then its other elements as written.
std::vector<std::string> SavedSections(TMemoryStream &APkg) {
  const std::string doc = PartText(APkg, "word/document.xml");
  std::vector<std::string> sections;
  for (size_t at = doc.find("<w:sectPr"); at != std::string::npos; at = doc.find("<w:sectPr", at + 1)) {
    const size_t end = doc.find("</w:sectPr>", at);
    const std::string sect = doc.substr(at, end - at);
    std::string line;
    for (const char *kind : {"header", "footer"})
      for (size_t r = sect.find(std::string("<w:") + kind + "Reference"); r != std::string::npos;
           r = sect.find(std::string("<w:") + kind + "Reference", r + 1)) {
        const std::string part = PartOfRel(APkg, Attr(sect, r, "r:id"));
        const size_t t = part.find("<w:t");
        const size_t from = t == std::string::npos ? t : part.find('>', t) + 1;
        line += std::string(kind) + " " + Attr(sect, r, "w:type") + ": " +
                (t == std::string::npos ? part.substr(0, 40) : part.substr(from, part.find("</w:t>") - from)) + "; ";
      }
    sections.push_back(line + sect);
  }
  return sections;
}

std::string HdrFtr(const char *AKind, const std::string &AText) {
  const std::string tag = AKind[0] == 'h' ? "w:hdr" : "w:ftr";
  return "<" + tag + " " + test::NS + ">" + P(R_(AText)) + "</" + tag + ">";
}

// Two sections: the first with its own header and footer, three columns, line numbers and page
// borders; the last with its own header and no footer (it goes on with the first's).
struct TwoSections {
  std::string Body =
      P(R_("Text of section one"),
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/><w:footerReference w:type=\"default\" "
        "r:id=\"rIdF1\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
        "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:pgBorders "
        "w:offsetFrom=\"page\"><w:top w:val=\"single\" w:sz=\"12\" w:space=\"24\" w:color=\"FF0000\"/></w:pgBorders>"
        "<w:lnNumType w:countBy=\"1\" w:restart=\"continuous\"/><w:cols w:num=\"3\" w:space=\"360\"/>"
        "<w:vAlign w:val=\"center\"/></w:sectPr>") +
      P(R_("Text of section two")) +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH2\"/><w:pgSz w:w=\"15840\" w:h=\"12240\" "
      "w:orient=\"landscape\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
      "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
  std::string Rels = Rel("rIdH1", "header", "header1.xml") + Rel("rIdF1", "footer", "footer1.xml") +
                     Rel("rIdH2", "header", "header2.xml");
  test::Parts Parts = {{"word/header1.xml", HdrFtr("header", "HEADER OF SECTION ONE")},
                       {"word/footer1.xml", HdrFtr("footer", "FOOTER OF SECTION ONE")},
                       {"word/header2.xml", HdrFtr("header", "HEADER OF SECTION TWO")}};
};

// Each section names its own headers and footers after a save, and after a second save of the
// first save; its columns, line numbers, page borders and vertical alignment stay with it.
TEST(DocxWriteKeeps, EverySectionKeepsItsHeadersFootersAndPageSetup) {
  TwoSections fixture;
  Loaded first(fixture.Body, fixture.Rels, fixture.Parts);
  test::TDocxSavedTwice saves(first.Doc);
  for (TMemoryStream *pkg : {&saves.Once, &saves.Twice}) {
    const std::vector<std::string> sections = SavedSections(*pkg);
    ASSERT_EQ(sections.size(), 2u);
    const std::string &one = sections[0], &two = sections[1];
    EXPECT_EQ(one.rfind("header default: HEADER OF SECTION ONE; footer default: FOOTER OF SECTION ONE; <w:sectPr", 0),
              0u)
        << one;
    // The last names no footer, as read: it goes on with the first's.
    EXPECT_EQ(two.rfind("header default: HEADER OF SECTION TWO; <w:sectPr", 0), 0u) << two;
    for (const char *kept :
         {"<w:cols w:space=\"360\" w:num=\"3\"", "<w:lnNumType w:countBy=\"1\"",
          "<w:pgBorders w:offsetFrom=\"page\"><w:top w:val=\"single\" w:color=\"FF0000\" w:sz=\"12\"",
          "<w:vAlign w:val=\"center\""}) {
      EXPECT_NE(one.find(kept), std::string::npos) << kept << "\n" << one;
      EXPECT_EQ(two.find(kept), std::string::npos) << kept << "\n" << two;
    }
    EXPECT_NE(two.find("w:orient=\"landscape\""), std::string::npos) << two;
  }
  // The model holds the first section's columns, equal ones.
  TKDNLogPara *end = dynamic_cast<TKDNLogPara *>(saves.Again.Paras()->GetItems(0));
  ASSERT_TRUE(end && end->SEP());
  EXPECT_EQ(end->SEP()->FCols->Count(), 3);
  EXPECT_DOUBLE_EQ(end->SEP()->FCols->Items(0)->FSpace, 18.0);
}

// A section that names the part the document's own header was read from names the one the save
// writes for it; sections that name a part of their own name it, written and held once however
// many name it; a section that names none goes on naming none; a section made here (not read)
// takes the document's set.
TEST(DocxWriteKeeps, SectionReferencesFollowWhatTheFileNamed) {
  const std::string size = "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>";
  auto sect = [&](const std::string &ARId) {
    return "<w:sectPr>" + (ARId.empty() ? "" : "<w:headerReference w:type=\"default\" r:id=\"" + ARId + "\"/>") + size +
           "</w:sectPr>";
  };
  Loaded doc(P(R_("none"), sect("")) + P(R_("own"), sect("rIdO")) + P(R_("own again"), sect("rIdO")) +
                 P(R_("same"), sect("rIdH")) + P(R_("last")) + sect("rIdH"),
             Rel("rIdH", "header", "header1.xml") + Rel("rIdO", "header", "header7.xml"),
             {{"word/header1.xml", HdrFtr("header", "THE HEADER")}, {"word/header7.xml", HdrFtr("header", "OWN")}});
  auto sepOf = [&](int AIndex) { return doc.Para(AIndex)->SEP(); };
  ASSERT_TRUE(sepOf(1) && sepOf(2) && sepOf(1)->FHdrFtrs.size() == 1 && sepOf(2)->FHdrFtrs.size() == 1);
  // Both name the one story read from the part they share.
  ASSERT_NE(sepOf(1)->FHdrFtrs[0].Story, nullptr);
  EXPECT_EQ(sepOf(1)->FHdrFtrs[0].Story, sepOf(2)->FHdrFtrs[0].Story);
  TKDNLogPara *made = doc.Doc.Paras()->AppendPara();
  made->Runs()->Add()->SetText(u"made");
  made->AddSEP(doc.Doc.SEP(), std::make_unique<TKDNSEP>(doc.Doc.SEP(), doc.Doc.DOP()).release(), astUndefined);
  doc.Doc.Paras()->AppendPara()->Runs()->Add()->SetText(u"end");
  TMemoryStream saved;
  test::SaveCheckedDocx(doc.Doc, saved);
  const std::vector<std::string> sections = SavedSections(saved);
  ASSERT_EQ(sections.size(), 6u);
  EXPECT_EQ(sections[0].rfind("<w:sectPr", 0), 0u) << sections[0];
  for (int i : {1, 2}) EXPECT_EQ(sections[i].rfind("header default: OWN; <w:sectPr", 0), 0u) << sections[i];
  for (int i : {3, 4, 5}) EXPECT_EQ(sections[i].rfind("header default: THE HEADER; <w:sectPr", 0), 0u) << sections[i];
  // Two header parts: the section's own, once, and the document's.
  EXPECT_EQ(test::CountOf(PartText(saved, "[Content_Types].xml"), "header+xml"), 2);
}

// LibreOffice shows each section's own header on its page.
TEST(DocxWriteKeepsPeers, LibreOfficeShowsEachSectionsHeader) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-keeps-sections");
  TwoSections fixture;
  Loaded doc(fixture.Body, fixture.Rels, fixture.Parts);
  TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / "saved.docx").string()));
  const std::string in = "cd '" + dir.string() + "' && ";
  test::CommandOutput(in + "timeout 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --convert-to pdf saved.docx >/dev/null 2>&1");
  const std::string page1 = test::CommandOutput(in + "pdftotext -f 1 -l 1 saved.pdf -");
  const std::string page2 = test::CommandOutput(in + "pdftotext -f 2 -l 2 saved.pdf -");
  EXPECT_NE(page1.find("HEADER OF SECTION ONE"), std::string::npos) << page1;
  EXPECT_NE(page1.find("FOOTER OF SECTION ONE"), std::string::npos) << page1;
  EXPECT_NE(page2.find("HEADER OF SECTION TWO"), std::string::npos) << page2;
  EXPECT_EQ(page2.find("HEADER OF SECTION ONE"), std::string::npos) << page2;
  // The last section names no footer: it goes on with the first's.
  EXPECT_NE(page2.find("FOOTER OF SECTION ONE"), std::string::npos) << page2;
}

// ---- table styles

const std::string kStyles =
    "<w:styles " + test::NS +
    "><w:style w:type=\"table\" w:styleId=\"Banded\"><w:name w:val=\"Banded\"/><w:tblPr><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"4F81BD\"/></w:tblBorders></w:tblPr><w:tcPr>"
    "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EEEEEE\"/></w:tcPr>"
    "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/><w:color w:val=\"FFFFFF\"/></w:rPr><w:tcPr><w:shd "
    "w:val=\"clear\" w:color=\"auto\" w:fill=\"4F81BD\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"lastRow\"><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:trPr><w:trHeight "
    "w:val=\"400\"/></w:trPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstCol\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DBE5F1\"/>"
    "</w:tcPr></w:tblStylePr></w:style></w:styles>";

const std::string kStyledTable =
    "<w:tbl><w:tblPr><w:tblStyle w:val=\"Banded\"/><w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid><w:gridCol "
    "w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>" +
    std::string(3, '#') + "</w:tbl>" + P(R_("after"));

std::string StyledTable() {
  std::string table = kStyledTable, rows;
  for (const char *row : {"Head", "One", "Two"})
    rows += std::string("<w:tr>") + "<w:tc>" + P(R_(std::string(row) + " A")) + "</w:tc><w:tc>" +
            P(R_(std::string(row) + " B")) + "</w:tc></w:tr>";
  return table.replace(table.find("###"), 3, rows);
}

// The text of style AId in a styles part.
std::string StyleText(const std::string &AStyles, const std::string &AId) {
  const size_t at = AStyles.find("w:styleId=\"" + AId + "\"");
  return at == std::string::npos ? "<no style " + AId + ">" : AStyles.substr(at, AStyles.find("</w:style>", at) - at);
}

// A table style's conditional formats (header row, last row, first column, bands) and its own cell
// shading are written with it, and read back.
TEST(DocxWriteKeeps, TableStylesKeepTheirConditionalFormats) {
  Loaded first(StyledTable(), Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", kStyles}});
  TMemoryStream saved;
  test::SaveCheckedDocx(first.Doc, saved);
  const std::string style = StyleText(PartText(saved, "word/styles.xml"), "Banded");
  EXPECT_EQ(test::CountOf(style, "<w:tblStylePr "), 4) << style;
  size_t at = 0;
  for (const char *part :
       {"<w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EEEEEE\"/>", "<w:tblStylePr w:type=\"firstRow\">",
        "<w:b/>", "<w:color w:val=\"FFFFFF\"/>", "w:fill=\"4F81BD\"", "<w:tblStylePr w:type=\"lastRow\">",
        "<w:spacing w:after=\"0\"/>", "<w:trHeight w:val=\"400\"/>", "<w:tblStylePr w:type=\"firstCol\">", "<w:i/>",
        "<w:tblStylePr w:type=\"band1Horz\">", "w:fill=\"DBE5F1\""}) {
    at = style.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << "\n" << style;
  }
  test::TDocxLoaded again(saved);
  for (TKDNLogDocEditor *doc : {&first.Doc, &again.Doc}) {
    TKDNTableStyle *banded = doc->Styles()->GetTables(u"Banded");
    ASSERT_TRUE(banded && banded->FProps && banded->FCellProps);
    EXPECT_EQ(banded->FCellProps->FFillColor, 0xEEEEEEu);
    ASSERT_EQ(banded->FProps->Count(), 4);
    const TKDNTableStylePropsType types[] = {atsptFirstRow, atsptLastRow, atsptFirstCol, atsptBand1Horz};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(banded->FProps->GetItems(i)->FType, types[i]);
    EXPECT_TRUE(banded->FProps->GetItems(0)->FCHPX->GetBold());
    EXPECT_EQ(banded->FProps->GetItems(0)->FCellProps->FFillColor, 0x4F81BDu);
    EXPECT_DOUBLE_EQ(banded->FProps->GetItems(1)->FRowHeight, 20);
    EXPECT_EQ(banded->FProps->GetItems(3)->FCellProps->FFillColor, 0xDBE5F1u);
  }
}

// The table styles of python-docx's default template keep every conditional format through a
// save (before: 649 of them became none).
TEST(DocxWriteKeepsPeers, DefaultTemplateTableStylesKeepTheirConditionalFormats) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("docx"), "python3-docx");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-keeps-tablestyles");
  const std::string in = "cd '" + dir.string() + "' && ";
  test::CommandOutput(in +
                      "/usr/bin/python3 -c 'import docx\n"
                      "d = docx.Document()\n"
                      "t = d.add_table(rows=3, cols=2)\n"
                      "t.style = \"Light Grid Accent 1\"\n"
                      "d.save(\"in.docx\")'");
  auto count = [&](const std::string &AFile) {
    return test::CommandOutput(in + "unzip -p " + AFile + " word/styles.xml | grep -o \"<w:tblStylePr \" | wc -l");
  };
  const std::string before = count("in.docx");
  ASSERT_GT(std::stoi(before), 100) << before;
  test::TDocxLoaded read(dir / "in.docx");
  TKDNWriteDOCX(&read.Doc).SaveToFile(UTF8ToString((dir / "out.docx").string()));
  EXPECT_EQ(count("out.docx"), before);
  // python-docx finds the table's style in our save, with its conditional formats.
  auto styleOf = [&](const std::string &AFile) {
    return test::CommandOutput(in +
                               "/usr/bin/python3 -c 'import docx\n"
                               "d = docx.Document(\"" +
                               AFile +
                               "\")\n"
                               "s = d.tables[0].style\n"
                               "print(s.name, len(s.element.findall(\"{%s}tblStylePr\" % s.element.nsmap[\"w\"])))'");
  };
  EXPECT_EQ(styleOf("out.docx"), styleOf("in.docx"));
  EXPECT_EQ(styleOf("out.docx").rfind("Light Grid Accent 1 ", 0), 0u);
}

// LibreOffice shades our save's header row and bands as the table style's conditional formats say.
TEST(DocxWriteKeepsPeers, LibreOfficeShadesTheRowsOfOurSavesTableStyle) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-keeps-tablestyle-lo");
  Loaded doc(StyledTable(), Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", kStyles}});
  TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / "saved.docx").string()));
  const std::string in = "cd '" + dir.string() + "' && ";
  test::CommandOutput(in + "timeout 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --convert-to odt saved.docx >/dev/null 2>&1");
  std::string content = test::CommandOutput(in + "unzip -p saved.odt content.xml");
  for (char &c : content) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The header row's fill, and the first band's.
  EXPECT_NE(content.find("fo:background-color=\"#4f81bd\""), std::string::npos) << content.substr(0, 3000);
  EXPECT_NE(content.find("fo:background-color=\"#dbe5f1\""), std::string::npos) << content.substr(0, 3000);
}

// ---- floating objects

const std::string kVmlNs =
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";
const std::string kPicUri = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const std::string kWpsUri = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

// A wp:anchor 100 x 50 points placed 72 points right of the column and 20 points below the
// paragraph, wrapped as AWrap says, around a graphic of the kind AUri.
std::string Anchor(const std::string &AWrap, const std::string &AUri, const std::string &AGraphic) {
  return "<w:r><w:drawing><wp:anchor "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "behindDoc=\"0\" distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"column\"><wp:posOffset>914400</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>254000</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"1270000\" cy=\"635000\"/>" +
         AWrap +
         "<wp:docPr id=\"7\" name=\"d\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"" +
         AUri + "\">" + AGraphic + "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

const std::string kPicture =
    "<pic:pic xmlns:pic=\"" + kPicUri +
    "\"><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip "
    "r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr/></pic:pic>";
const std::string kTextBox = "<wps:wsp xmlns:wps=\"" + kWpsUri +
                             "\"><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:prstGeom prst=\"rect\"/></wps:spPr><wps:txbx>"
                             "<w:txbxContent>" +
                             P(R_("BOX TEXT")) + "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>";

// Pictures and text boxes keep their wrap and place through a save, and through the save of that
// save: top and bottom (which the model sets in the text) and square (beside the paragraph).
TEST(DocxWriteKeeps, FloatingObjectsKeepTheirWrapAndPlace) {
  const std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  const std::string vmlBox =
      "<w:r><w:pict " + kVmlNs +
      "><v:shape id=\"b\" style=\"position:absolute;margin-left:72pt;margin-top:20pt;width:100pt;height:50pt;"
      "mso-position-horizontal-relative:text;mso-position-vertical-relative:text\"><v:textbox><w:txbxContent>" +
      P(R_("BOX TEXT")) + "</w:txbxContent></v:textbox><w10:wrap type=\"topAndBottom\"/></v:shape></w:pict></w:r>";
  const struct {
    const char *Name;
    std::string Run;
    const char *Written;  // in the saved run, in this order
  } cases[] = {
      {"picture, top and bottom", Anchor("<wp:wrapTopAndBottom/>", kPicUri, kPicture),
       "<wp:anchor|<wp:positionH relativeFrom=\"column\"><wp:posOffset>914400<|<wp:positionV "
       "relativeFrom=\"paragraph\"><wp:posOffset>254000<|<wp:wrapTopAndBottom/>"},
      {"picture, square", Anchor("<wp:wrapSquare wrapText=\"bothSides\"/>", kPicUri, kPicture),
       "<wp:anchor|<wp:posOffset>914400<|<wp:posOffset>254000<|<wp:wrapSquare"},
      // A text box read from a drawing goes back as that drawing, its text the model's.
      {"text box, top and bottom", Anchor("<wp:wrapTopAndBottom/>", kWpsUri, kTextBox),
       "<wp:anchor|<wp:positionH relativeFrom=\"column\"><wp:posOffset>914400<|<wp:positionV "
       "relativeFrom=\"paragraph\"><wp:posOffset>254000<|<wp:wrapTopAndBottom/>|BOX TEXT"},
      {"text box, square", Anchor("<wp:wrapSquare wrapText=\"bothSides\"/>", kWpsUri, kTextBox),
       "<wp:anchor|<wp:posOffset>914400<|<wp:posOffset>254000<|<wp:wrapSquare wrapText=\"bothSides\"/>|BOX TEXT"},
      {"VML text box, top and bottom", vmlBox,
       "position:absolute;margin-left:72pt;margin-top:20pt;|BOX TEXT|<w10:wrap type=\"topAndBottom\"/>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded first(P(R_("before")) + P(R_("anchor ") + c.Run + R_(" text")) + P(R_("after")),
                 Rel("rIdImg", "image", "media/image1.png"), {{"word/media/image1.png", png}});
    test::TDocxSavedTwice saves(first.Doc);
    for (TMemoryStream *pkg : {&saves.Once, &saves.Twice}) {
      const std::string doc = PartText(*pkg, "word/document.xml");
      EXPECT_EQ(doc.find("<wp:inline"), std::string::npos) << doc;
      size_t at = doc.find("<w:t>before");
      std::string written = c.Written;
      for (size_t from = 0, bar; from <= written.size(); from = bar + 1) {
        bar = written.find('|', from);
        if (bar == std::string::npos) bar = written.size();
        const std::string part = written.substr(from, bar - from);
        at = doc.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << "\n" << doc;
      }
    }
  }
}

// LibreOffice reads our save's picture as wrapped top and bottom, 72 points right of the column.
TEST(DocxWriteKeepsPeers, LibreOfficeReadsTheWrapAndPlaceOfOurSave) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-keeps-anchors");
  const std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  Loaded doc(P(R_("anchor ") + Anchor("<wp:wrapTopAndBottom/>", kPicUri, kPicture) + R_(" text")),
             Rel("rIdImg", "image", "media/image1.png"), {{"word/media/image1.png", png}});
  TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / "saved.docx").string()));
  const std::string in = "cd '" + dir.string() + "' && ";
  test::CommandOutput(in + "timeout 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --convert-to odt saved.docx >/dev/null 2>&1");
  const std::string content = test::CommandOutput(in + "unzip -p saved.odt content.xml styles.xml");
  const size_t frame = content.find("<draw:frame");
  ASSERT_NE(frame, std::string::npos) << content;
  EXPECT_EQ(Attr(content, frame, "svg:x"), "1in") << content.substr(frame, 400);
  EXPECT_EQ(Attr(content, frame, "text:anchor-type"), "char") << content.substr(frame, 400);
  const std::string styleName = Attr(content, frame, "draw:style-name");
  const size_t style = content.find("style:name=\"" + styleName + "\"");
  ASSERT_NE(style, std::string::npos);
  const std::string styleText = content.substr(style, content.find("</style:style>", style) - style);
  EXPECT_NE(styleText.find("style:wrap=\"none\""), std::string::npos) << styleText;
}

// ---- properties

// Properties the format says are read and written back: raised, sunk, outlined and shadowed
// letters, distributed alignment, automatic spacing before and after.
TEST(DocxWriteKeeps, PropertiesTheFormatSaysSurviveASave) {
  const struct {
    const char *Key;
    std::string PPr, RPr;
    std::vector<std::string> Written;
  } cases[] = {
      {"Emboss", "", "<w:emboss/>", {"<w:emboss/>"}},
      {"Engrave", "", "<w:imprint/>", {"<w:imprint/>"}},
      {"Outline", "", "<w:outline/>", {"<w:outline/>"}},
      {"Shadow", "", "<w:shadow/>", {"<w:shadow/>"}},
      {"Distributed", "<w:jc w:val=\"distribute\"/>", "", {"<w:jc w:val=\"distribute\"/>"}},
      {"AutoSpacing",
       "<w:spacing w:beforeAutospacing=\"1\" w:afterAutospacing=\"1\"/>",
       "",
       {"w:beforeAutospacing=\"1\"", "w:afterAutospacing=\"1\""}},
  };
  std::string body;
  for (const auto &c : cases) body += P(R_(c.Key, c.RPr), c.PPr);
  Loaded first(body);
  TMemoryStream saved;
  test::SaveCheckedDocx(first.Doc, saved);
  const std::string doc = PartText(saved, "word/document.xml");
  test::TDocxLoaded again(saved);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Key);
    const size_t end = doc.find(std::string(">") + cases[i].Key + "<");
    const size_t start = doc.rfind("<w:p>", end);
    ASSERT_NE(end, std::string::npos) << doc;
    for (const std::string &written : cases[i].Written)
      EXPECT_NE(doc.substr(start, end - start).find(written), std::string::npos) << doc.substr(start, end - start);
    for (TKDNLogDocEditor *d : {&first.Doc, &again.Doc}) {
      auto *para = dynamic_cast<TKDNLogPara *>(d->Paras()->GetItems(static_cast<int>(i)));
      ASSERT_NE(para, nullptr);
      const TKDNCHPX *chpx = para->Runs()->GetItems(0)->CHPX();
      switch (i) {
        case 0:
          EXPECT_TRUE(chpx && chpx->GetEmboss());
          break;
        case 1:
          EXPECT_TRUE(chpx && chpx->GetEngrave());
          break;
        case 2:
          EXPECT_TRUE(chpx && chpx->GetOutline());
          break;
        case 3:
          EXPECT_TRUE(chpx && chpx->GetShadow());
          break;
        case 4:
          EXPECT_EQ(para->PAPX()->GetAlignment(), kdptaJustify);
          EXPECT_TRUE(para->PAPX()->FDistributed);
          break;
        default:
          EXPECT_EQ(para->PAPX()->FAutoSpacing, 3);
          break;
      }
    }
  }
}

// A content control around paragraphs and a table wraps them again after a save, with its alias,
// tag and kind; the items after it stay outside.
TEST(DocxWriteKeeps, ContentControlsWrapTheirItemsAgain) {
  const std::string table =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + P(R_("Cell")) + "</w:tc></w:tr></w:tbl>";
  Loaded first(
      "<w:sdt><w:sdtPr><w:alias w:val=\"Customer\"/><w:tag w:val=\"cust\"/><w:id w:val=\"42\"/>"
      "<w:text/></w:sdtPr><w:sdtContent>" +
      P(R_("Inside one")) + table + P(R_("Inside two")) + "</w:sdtContent></w:sdt>" + P(R_("Outside")));
  test::TDocxSavedTwice saves(first.Doc);
  for (TMemoryStream *pkg : {&saves.Once, &saves.Twice}) {
    const std::string doc = PartText(*pkg, "word/document.xml");
    ASSERT_EQ(test::CountOf(doc, "<w:sdt>"), 1) << doc;
    const size_t open = doc.find("<w:sdt>"), close = doc.find("</w:sdt>");
    const std::string sdt = doc.substr(open, close - open);
    for (const char *part : {"<w:alias w:val=\"Customer\"/>", "<w:tag w:val=\"cust\"/>", "<w:id w:val=\"42\"/>",
                             "<w:text/>", "<w:sdtContent>", "Inside one", "<w:tbl>", "Cell", "Inside two"})
      EXPECT_NE(sdt.find(part), std::string::npos) << part << "\n" << sdt;
    EXPECT_GT(doc.find("Outside"), close);
  }
  TKDNLogParas *paras = saves.Again.Paras();
  ASSERT_EQ(paras->Count(), 4);
  ASSERT_NE(paras->GetItems(0)->FContentControl, nullptr);
  EXPECT_EQ(paras->GetItems(1)->FContentControl, paras->GetItems(0)->FContentControl);
  EXPECT_EQ(paras->GetItems(2)->FContentControl, paras->GetItems(0)->FContentControl);
  EXPECT_EQ(paras->GetItems(3)->FContentControl, nullptr);
}

namespace {

// A table whose rows and cells stand in content controls: two cells in one text control; a
// repeating section of two items around rows, in the first a data-bound control around a cell
// whose paragraph stands in a control of its own.
std::string ControlledTable() {
  auto sdt = [](const std::string &APr, const std::string &AContent) {
    return "<w:sdt><w:sdtPr>" + APr + "</w:sdtPr><w:sdtContent>" + AContent + "</w:sdtContent></w:sdt>";
  };
  auto tc = [](const std::string &AContent) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + AContent + "</w:tc>";
  };
  const std::string bound =
      "<w:tag w:val=\"bound\"/><w:id w:val=\"5\"/><w:dataBinding w:xpath=\"/root/v\" "
      "w:storeItemID=\"{11111111-2222-3333-4444-555555555555}\"/>";
  return "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
         "<w:tr>" +
         tc(P(R_("A1"))) +
         sdt("<w:alias w:val=\"Pair\"/><w:tag w:val=\"pair\"/><w:id w:val=\"1\"/><w:text/>",
             tc(P(R_("B1"))) + tc(P(R_("C1")))) +
         "</w:tr>" +
         sdt("<w:tag w:val=\"section\"/><w:id w:val=\"2\"/>",
             sdt("<w:tag w:val=\"item1\"/><w:id w:val=\"3\"/>",
                 "<w:tr>" + tc(P(R_("A2"))) +
                     sdt(bound, tc(sdt("<w:tag w:val=\"inner\"/><w:id w:val=\"6\"/>", P(R_("B2"))) + P(R_("B2b")))) +
                     tc(P(R_("C2"))) + "</w:tr>") +
                 sdt("<w:tag w:val=\"item2\"/><w:id w:val=\"4\"/>",
                     "<w:tr>" + tc(P(R_("A3"))) + tc(P(R_("B3"))) + tc(P(R_("C3"))) + "</w:tr>")) +
         "</w:tbl>" + P(R_("After"));
}

// The shape of a main document's tables: controls (with their tags and bindings), rows, cells and
// the texts, in order.
std::vector<std::string> ControlShape(const std::string &ADoc) {
  std::vector<std::string> shape;
  for (size_t at = ADoc.find('<'); at != std::string::npos; at = ADoc.find('<', at + 1)) {
    const size_t end = ADoc.find_first_of(" />", at + 2);
    const std::string name = ADoc.substr(at + 1, end - at - 1);
    if (name == "w:sdt" || name == "/w:sdt" || name == "w:tr" || name == "/w:tr" || name == "w:tc" || name == "/w:tc" ||
        name == "w:dataBinding")
      shape.push_back(name);
    else if (name == "w:tag")
      shape.push_back("tag " + Attr(ADoc, at, "w:val"));
    else if (name == "w:t")
      shape.push_back(ADoc.substr(ADoc.find('>', at) + 1, ADoc.find("</w:t>", at) - ADoc.find('>', at) - 1));
  }
  return shape;
}

}  // namespace

// Content controls around rows and around cells (one of them bound to data, nested ones among
// them) wrap the same rows and cells after a save and after a save of the save.
TEST(DocxWriteKeeps, ContentControlsAroundRowsAndCellsWrapThemAgain) {
  Loaded first(ControlledTable());
  test::TDocxSavedTwice saves(first.Doc);
  const std::vector<std::string> expected = ControlShape(ControlledTable());
  ASSERT_EQ(std::count(expected.begin(), expected.end(), "w:sdt"), 6);
  for (TMemoryStream *pkg : {&saves.Once, &saves.Twice}) {
    SCOPED_TRACE(pkg == &saves.Once ? "one save" : "two saves");
    const std::string doc = PartText(*pkg, "word/document.xml");
    EXPECT_EQ(ControlShape(doc), expected) << doc;
    EXPECT_NE(doc.find("w:xpath=\"/root/v\""), std::string::npos);
    EXPECT_NE(doc.find("<w:alias w:val=\"Pair\"/>"), std::string::npos);
  }
}

namespace {

// What LibreOffice reads of the tables of AFile (a DOCX of ADir): rows, cells, texts and the
// controls it shows as fields, without the names of its automatic styles.
std::string LibreOfficeTables(const fs::path &ADir, const std::string &AFile) {
  const std::string in = "cd '" + ADir.string() + "' && ";
  test::CommandOutput(in + "timeout 300 soffice -env:UserInstallation=file://" + (ADir / "profile").string() +
                      " --headless --norestore --convert-to fodt " + AFile + " >/dev/null 2>&1");
  std::string flat = test::ReadFileBytes(ADir / (AFile.substr(0, AFile.rfind('.')) + ".fodt"));
  const size_t from = flat.find("<table:table "), to = flat.rfind("</table:table>");
  if (from == std::string::npos || to == std::string::npos) return "<no table>";
  std::string tables = flat.substr(from, to - from);
  for (size_t at; (at = tables.find(" table:style-name=\"")) != std::string::npos;)
    tables.erase(at, tables.find('"', at + 19) + 1 - at);
  for (size_t at; (at = tables.find(" text:style-name=\"")) != std::string::npos;)
    tables.erase(at, tables.find('"', at + 18) + 1 - at);
  return tables;
}

}  // namespace

// python-docx reads the same rows and cells of our save as of the original (it reads no cell that
// stands in a control), and LibreOffice the same cells and controls.
TEST(DocxWriteKeepsPeers, PeersReadTheRowsCellsAndControlsOfOurSave) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("docx"), "python3-docx");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-keeps-table-controls");
  TMemoryStream original;
  test::MakeDocx(original, ControlledTable());
  {
    TFileStream file((dir / "original.docx").string(), fmCreate);
    file.WriteBuffer(original.Memory(), original.Size());
  }
  Loaded doc(ControlledTable());
  TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / "saved.docx").string()));
  auto cells = [&](const std::string &AFile) {
    return test::CommandOutput("cd '" + dir.string() +
                               "' && /usr/bin/python3 -c 'import docx\n"
                               "for r in docx.Document(\"" +
                               AFile + "\").tables[0].rows: print([c.text for c in r.cells])'");
  };
  EXPECT_EQ(cells("saved.docx"), cells("original.docx"));
  EXPECT_EQ(cells("original.docx"), "[\'A1\']\n") << "python-docx reads cells in controls now";
  const std::string before = LibreOfficeTables(dir, "original.docx");
  EXPECT_EQ(LibreOfficeTables(dir, "saved.docx"), before);
  EXPECT_NE(before.find("B2b"), std::string::npos) << before;
}

// ---- what the reader makes of the text

// A tab character inside w:t is a tab, as w:tab is; a save writes it as one.
TEST(DocxWriteKeeps, ATabCharacterInTheTextIsATab) {
  Loaded doc(P(R_("A\tB\t")) + P(R_("\t")));
  TKDNLogPara *para = doc.Para(0);
  ASSERT_EQ(para->Runs()->Count(), 4);
  const TKDNCharRunType kinds[] = {acrtText, acrtTab, acrtText, acrtTab};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(para->Runs()->GetItems(i)->Type_(), kinds[i]) << i;
  EXPECT_EQ(StringToUTF8(para->Runs()->GetItems(2)->GetText()), "B");
  ASSERT_EQ(doc.Para(1)->Runs()->Count(), 1);
  EXPECT_EQ(doc.Para(1)->Runs()->GetItems(0)->Type_(), acrtTab);
  TMemoryStream saved;
  test::SaveCheckedDocx(doc.Doc, saved);
  const std::string written = PartText(saved, "word/document.xml");
  EXPECT_EQ(written.find('\t'), std::string::npos);
  EXPECT_EQ(test::CountOf(written, "<w:tab/>"), 3) << written;
}

// Embedded objects are shown by their pictures only: a load says so once, with their count.
TEST(DocxWriteKeeps, EmbeddedObjectsAreSaidOnce) {
  const std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  const std::string object =
      "<w:r><w:object " + kVmlNs +
      "><v:shape id=\"o\" style=\"width:40pt;height:20pt\"><v:imagedata r:id=\"rIdImg\" o:title=\"\"/></v:shape>"
      "<o:OLEObject Type=\"Embed\" ProgID=\"Package\" ShapeID=\"o\" DrawAspect=\"Content\" ObjectID=\"_1\" "
      "r:id=\"rIdOle\"/></w:object></w:r>";
  Loaded doc(P(R_("one ") + object) + P(R_("two ") + object),
             Rel("rIdImg", "image", "media/image1.png") + Rel("rIdOle", "oleObject", "embeddings/oleObject1.bin"),
             {{"word/media/image1.png", png}, {"word/embeddings/oleObject1.bin", "OLE"}});
  TStringList warnings;
  doc.Errors.GetWarnings(warnings);
  int said = 0;
  for (int i = 0; i < warnings.Count(); ++i)
    if (StringToUTF8(warnings[i]).rfind("embedded objects are not drawn: 2 embedded objects", 0) == 0) ++said;
  EXPECT_EQ(said, 1);
  // Without one, nothing is said.
  Loaded plain(P(R_("text")));
  EXPECT_EQ(plain.Errors.WarningCount(), 0);
}

}  // namespace
