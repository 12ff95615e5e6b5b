// What a DOCX save writes of VML shapes in headers: every part declares the shape types its own
// shapes name (before, a type was declared once per save, in the first part that used it, so the
// body's WordArt named a type only a header declared), and a watermark held in a run is written
// floating behind the text under a watermark's name and shape number, as LibreOffice keeps it.
// Fixtures are built here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "rtl/Streams.h"

namespace kdn::test {
namespace {

namespace fs = std::filesystem;

const std::string kVmlNs =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

const std::string kTextPathType =
    "<v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
    "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:path textpathok=\"t\" o:connecttype=\"custom\"/>"
    "<v:textpath on=\"t\" fitshape=\"t\"/><o:lock v:ext=\"edit\" text=\"t\" shapetype=\"t\"/></v:shapetype>";

// A text-path shape in a run: a watermark (AId "PowerPlusWaterMarkObject...", with the shape
// number Word gives it beside) or WordArt.
std::string TextPathShape(const std::string &AId, const std::string &AText, bool ABehind) {
  const std::string spid = AId.starts_with("PowerPlusWaterMarkObject") ? "\" o:spid=\"_x0000_s2049" : "";
  return "<w:r><w:pict>" + kTextPathType + "<v:shape id=\"" + AId + spid +
         "\" type=\"#_x0000_t136\" style=\"position:absolute;margin-left:0;margin-top:0;width:400pt;height:130pt;"
         "rotation:315;z-index:" +
         (ABehind ? "-251657216" : "251659264") +
         ";mso-position-horizontal:center;mso-position-horizontal-relative:margin;mso-position-vertical:center;"
         "mso-position-vertical-relative:margin\" fillcolor=\"silver\" stroked=\"f\"><v:textpath "
         "style=\"font-family:&quot;Arial&quot;;font-size:1pt\" string=\"" +
         AText + "\"/><w10:wrap anchorx=\"margin\" anchory=\"margin\"/></v:shape></w:pict></w:r>";
}

std::string Header(const std::string &AContent) {
  return "<w:hdr " + NS + kVmlNs + ">" + P(R_("Head")) + P(AContent) + "</w:hdr>";
}

struct TCase {
  const char *Name;
  std::string Body, Rels;
  Parts Parts_;
  const char *Watermark;  // its text
};

// "document_header": the document's header holds the watermark, the body WordArt of the same type.
// "section_header": the first section's own header holds it, the last section's header WordArt.
std::vector<TCase> Cases() {
  const std::string sect1 = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/></w:sectPr>";
  const std::string sect2 = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH2\"/></w:sectPr>";
  return {{"document_header",
           P(R_("Body")) + P(TextPathShape("_x0000_s2050", "BODYART", false)) + sect1,
           Rel("rIdH1", "header", "header1.xml"),
           {{"word/header1.xml", Header(TextPathShape("PowerPlusWaterMarkObject1", "DRAFTONE", true))}},
           "DRAFTONE"},
          {"section_header",
           P(R_("One"), sect1) + P(R_("Two")) + sect2,
           Rel("rIdH1", "header", "header1.xml") + Rel("rIdH2", "header", "header2.xml"),
           {{"word/header1.xml", Header(TextPathShape("PowerPlusWaterMarkObject2", "DRAFTTWO", true))},
            {"word/header2.xml", Header(TextPathShape("_x0000_s2051", "HEADART", false))}},
           "DRAFTTWO"}};
}

// Per part of the package: the shape types its shapes name that it does not declare.
std::string UndeclaredTypes(TMemoryStream &APkg) {
  std::string faults;
  const std::regex named("<v:shape [^>]*type=\"#([^\"]+)\""), declared("<v:shapetype [^>]*id=\"([^\"]+)\"");
  for (const auto &[name, data] : PackageEntries(APkg)) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    std::set<std::string> types;
    for (std::sregex_iterator it(data.begin(), data.end(), declared), end; it != end; ++it) types.insert((*it)[1]);
    for (std::sregex_iterator it(data.begin(), data.end(), named), end; it != end; ++it)
      if (!types.count((*it)[1])) faults += name + ": #" + (*it)[1].str() + "\n";
  }
  return faults;
}

// The start tag of the saved shape drawing AText.
std::string ShapeOf(TMemoryStream &APkg, const std::string &AText) {
  for (const auto &[name, data] : PackageEntries(APkg)) {
    const size_t at = data.find("string=\"" + AText + "\"");
    if (at == std::string::npos) continue;
    const size_t start = data.rfind("<v:shape ", at);
    return start == std::string::npos ? std::string() : data.substr(start, data.find('>', start) - start);
  }
  return "<no shape draws " + AText + ">";
}

TEST(DocxPartShapes, EveryPartDeclaresItsShapesTypesAndAWatermarkIsSavedAsOne) {
  for (const TCase &c : Cases()) {
    SCOPED_TRACE(c.Name);
    Loaded doc(c.Body, c.Rels, c.Parts_);
    TMemoryStream saved;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
    EXPECT_EQ(DocxPackageFaults(saved), "");
    EXPECT_EQ(UndeclaredTypes(saved), "");
    const std::string mark = ShapeOf(saved, c.Watermark);
    EXPECT_TRUE(std::regex_search(mark, std::regex(" id=\"PowerPlusWaterMarkObject[0-9]+\""))) << mark;
    EXPECT_TRUE(std::regex_search(mark, std::regex(" o:spid=\"_x0000_s[0-9]+\""))) << mark;
    EXPECT_TRUE(std::regex_search(mark, std::regex("position:absolute;.*z-index:-[0-9]+"))) << mark;
  }
}

// LibreOffice's DOCX of our save names the watermark one and keeps every text path.
TEST(DocxPartShapesPeers, LibreOfficeKeepsTheWatermarkAndTheWordArt) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("unzip"), "unzip");
  const fs::path dir = FreshTestFolder("quorvel-docx-part-shapes");
  std::string files;
  for (const TCase &c : Cases()) {
    Loaded doc(c.Body, c.Rels, c.Parts_);
    TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / (std::string(c.Name) + ".docx")).string()));
    files += std::string(" ") + c.Name + ".docx";
  }
  const std::string in = "cd '" + dir.string() + "' && ";
  CommandOutput(in + "mkdir -p lo && timeout 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                " --headless --norestore --convert-to 'docx:MS Word 2007 XML' --outdir lo" + files +
                " >/dev/null 2>&1");
  for (const TCase &c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string xml = CommandOutput(in + "unzip -p lo/" + c.Name + ".docx 'word/*.xml'");
    const std::string mark = "string=\"" + std::string(c.Watermark) + "\"";
    ASSERT_NE(xml.find(mark), std::string::npos) << "the watermark's text";
    const size_t start = xml.rfind("<v:shape ", xml.find(mark));
    EXPECT_NE(xml.substr(start, xml.find('>', start) - start).find("PowerPlusWaterMarkObject"), std::string::npos)
        << xml.substr(start, 400);
    const std::string art = std::string(c.Name) == "document_header" ? "BODYART" : "HEADART";
    EXPECT_NE(xml.find(art), std::string::npos) << art;
  }
}

}  // namespace
}  // namespace kdn::test
