// Raised and lowered text and the top outline level through the saves: each said by a run, a
// paragraph or a style in DOCX and in RTF, read, saved (DOCX to DOCX, RTF to RTF, DOCX to RTF and
// back to DOCX) and read again, must hold the same value; LibreOffice's reading of our DOCX and
// RTF saves says it too.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "ZipPartsForTests.h"
#include "component/QuorvelCore.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace raised_text {
namespace {

namespace fs = std::filesystem;

// A paragraph whose text is Key, said in each format, and what the model holds for it: for text,
// the points its font is raised; for a paragraph, the outline level it or its style holds.
struct TCase {
  const char *Key;
  bool Char;
  const char *Docx;  // w:rPr or w:pPr content
  const char *Rtf;   // control words before the text
  const char *Value;
  const char *Lo;  // what LibreOffice's DOCX holds in the paragraph or the styles it names; nullptr: not asked
};

const std::vector<TCase> &Cases() {
  static const std::vector<TCase> cases = {
      {"RaisedThree", true, "<w:position w:val=\"6\"/>", "\\up6", "3.0", "<w:position w:val=\"6\"/>"},
      {"LoweredTwo", true, "<w:position w:val=\"-4\"/>", "\\dn4", "-2.0", "<w:position w:val=\"-4\"/>"},
      {"RaisedHalf", true, "<w:position w:val=\"1\"/>", "\\up1", "0.5", nullptr},
      // LibreOffice reads a character style's position as its own superscript: not asked.
      {"RaisedByStyle", true, "<w:rStyle w:val=\"Up\"/>", "\\cs10\\up6", "3.0", nullptr},
      // The style raises, the run puts it back on the baseline.
      {"BackOnBaseline", true, "<w:rStyle w:val=\"Up\"/><w:position w:val=\"0\"/>", "\\cs10\\up6\\up0", "0.0", nullptr},
      {"RaisedSuper", true, "<w:vertAlign w:val=\"superscript\"/><w:position w:val=\"4\"/>", "\\super\\up4", "2.0",
       nullptr},
      {"PlainText", true, "", "", "0.0", nullptr},
      {"TopLevelHeading", false, "<w:outlineLvl w:val=\"0\"/>", "\\outlinelevel0", "0", "<w:outlineLvl w:val=\"0\"/>"},
      {"TopLevelStyled", false, "<w:pStyle w:val=\"Top\"/>", "\\s1\\outlinelevel0", "0", "<w:outlineLvl w:val=\"0\"/>"},
      {"SecondLevel", false, "<w:outlineLvl w:val=\"1\"/>", "\\outlinelevel1", "1", "<w:outlineLvl w:val=\"1\"/>"},
      {"BodyText", false, "", "", "none", nullptr},
  };
  return cases;
}

std::string DocxFixture() {
  std::string body;
  for (const TCase &c : Cases())
    body += std::string("<w:p><w:pPr>") + (c.Char ? "" : c.Docx) + "</w:pPr><w:r><w:rPr>" + (c.Char ? c.Docx : "") +
            "</w:rPr><w:t>" + c.Key + "</w:t></w:r></w:p>";
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string main = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  return test::ZipPackage(
      {{"[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"" +
            main + "document.main+xml\"/><Override PartName=\"/word/styles.xml\" ContentType=\"" + main +
            "styles+xml\"/></Types>"},
       {"_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
            rels + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
       {"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
            rels + "styles\" Target=\"styles.xml\"/></Relationships>"},
       // Defaults of 10 points, as a word processor writes them: a save keeps a file's defaults, and
       // LibreOffice rounds a raise by the size it takes for the text.
       {"word/styles.xml", "<w:styles " + w +
                               "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/>"
                               "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
                               "<w:style w:type=\"character\" w:styleId=\"Up\"><w:name w:val=\"Up\"/><w:rPr>"
                               "<w:position w:val=\"6\"/></w:rPr></w:style><w:style w:type=\"paragraph\" "
                               "w:styleId=\"Top\"><w:name w:val=\"Top\"/><w:pPr><w:outlineLvl w:val=\"0\"/>"
                               "</w:pPr></w:style></w:styles>"},
       {"word/document.xml", "<w:document " + w + "><w:body>" + body + "</w:body></w:document>"}});
}

std::string RtfFixture() {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0 Normal;}"
      "{\\s1\\outlinelevel0 Top;}{\\*\\cs10\\up6 Up;}}\n";
  for (const TCase &c : Cases())
    rtf +=
        std::string("\\pard\\plain ") + (c.Char ? "" : c.Rtf) + " {" + (c.Char ? c.Rtf : "") + " " + c.Key + "}\\par\n";
  return rtf + "}";
}

TKDNLogPara *ParaOf(TKDNLogDocEditor *ADoc, const std::string &AKey) {
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i)))
      if (StringToUTF8(para->GetText()).find(AKey) != std::string::npos) return para;
  return nullptr;
}

std::string ValueOf(TKDNLogDocEditor *ADoc, const TCase &ACase) {
  TKDNLogPara *para = ParaOf(ADoc, ACase.Key);
  if (!para) return "no paragraph";
  if (ACase.Char) {
    for (int i = 0; i < para->Runs()->Count(); ++i) {
      TKDNCharRun *run = para->Runs()->GetItems(i);
      if (StringToUTF8(run->GetText()).find(ACase.Key) == std::string::npos) continue;
      TKDNFontDataDoc font;
      run->SetupFontData(&font, para->PAPX());
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", font.FPosition);
      return text;
    }
    return "no run";
  }
  // The level the paragraph holds, else the first style on its way that holds one.
  const TKDNPAPX *own = para->PAPX();
  if (own && own->Has(kdpiOutlineLevel)) return std::to_string(own->GetOutlineLevel());
  int depth = 0;
  for (TKDNStyle *s = own ? own->GetStyle() : nullptr; s && depth < 20; s = s->FBasedOn, ++depth)
    if (auto *p = dynamic_cast<TKDNParaStyle *>(s); p && p->FPAPX && p->FPAPX->Has(kdpiOutlineLevel))
      return std::to_string(p->FPAPX->GetOutlineLevel());
  return "none";
}

std::string Bytes(TMemoryStream &AStream) {
  return std::string(reinterpret_cast<const char *>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

void Load(TQuorvelCore &ACore, const std::string &ABytes, TKDNFileType AType) {
  TMemoryStream in;
  in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  in.SetPosition(0);
  ACore.LoadFromStream(&in, AType);
}

std::string Save(TQuorvelCore &ACore, TKDNFileType AType) {
  TMemoryStream out;
  ACore.SaveToStream(&out, AType);
  return Bytes(out);
}

struct TRoute {
  const char *Name;
  TKDNFileType From;
  std::vector<TKDNFileType> Saves;  // each save is read back before the next
};

TEST(RaisedTextAndTopLevel, EverySaveKeepsThem) {
  const TRoute routes[] = {{"DOCX", aftDOCX, {}},
                           {"RTF", aftRTF, {}},
                           {"DOCX>DOCX", aftDOCX, {aftDOCX}},
                           {"RTF>RTF", aftRTF, {aftRTF}},
                           {"DOCX>RTF>DOCX", aftDOCX, {aftRTF, aftDOCX}},
                           {"RTF>DOCX>RTF", aftRTF, {aftDOCX, aftRTF}}};
  std::string failures;
  std::string docxSave, rtfSave;
  for (const TRoute &r : routes) {
    auto core = std::make_unique<TQuorvelCore>();
    Load(*core, r.From == aftDOCX ? DocxFixture() : RtfFixture(), r.From);
    std::string saved;
    for (TKDNFileType type : r.Saves) {
      saved = Save(*core, type);
      core = std::make_unique<TQuorvelCore>();
      Load(*core, saved, type);
    }
    if (std::string(r.Name) == "DOCX>DOCX") docxSave = saved;
    if (std::string(r.Name) == "RTF>RTF") rtfSave = saved;
    for (const TCase &c : Cases())
      if (const std::string now = ValueOf(core->Editor(), c); now != c.Value)
        failures += "  " + std::string(c.Key) + " " + r.Name + ": " + now + ", said " + c.Value + "\n";
  }
  EXPECT_TRUE(failures.empty()) << failures;

  // Our DOCX save says the top level where it is held, and no level where none is: body text is not
  // made a heading.
  std::string document;
  for (const test::TZipPart &part :
       test::ReadZipParts(docxSave, [](const std::string &AName) { return AName == "word/document.xml"; }))
    document = part.data;
  auto paragraph = [&](const std::string &AKey) {
    const size_t text = document.find(">" + AKey + "<");
    if (text == std::string::npos) return std::string();
    size_t from = document.rfind("<w:p>", text);
    if (const size_t other = document.rfind("<w:p ", text);
        other != std::string::npos && (from == std::string::npos || other > from))
      from = other;
    return from == std::string::npos ? std::string() : document.substr(from, text - from);
  };
  EXPECT_NE(paragraph("TopLevelHeading").find("<w:outlineLvl w:val=\"0\""), std::string::npos) << document;
  EXPECT_EQ(paragraph("BodyText").find("outlineLvl"), std::string::npos) << paragraph("BodyText");
  EXPECT_EQ(paragraph("PlainText").find("w:position"), std::string::npos) << paragraph("PlainText");

  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("raised-text");
  std::string loFailures;
  for (const auto &[name, bytes] : {std::pair<std::string, std::string>{"save-docx.docx", docxSave},
                                    std::pair<std::string, std::string>{"save-rtf.rtf", rtfSave}}) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                        (dir / "profile").string() + " --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo '" +
                        (dir / name).string() + "' >/dev/null 2>&1");
    const std::string lo = (dir / "lo" / (fs::path(name).stem().string() + ".docx")).string();
    const std::string document = test::CommandOutput("unzip -p '" + lo + "' word/document.xml 2>/dev/null");
    const std::string styles = test::CommandOutput("unzip -p '" + lo + "' word/styles.xml 2>/dev/null");
    ASSERT_FALSE(document.empty()) << name;
    for (const TCase &c : Cases()) {
      if (!c.Lo) continue;
      const size_t text = document.find(std::string(">") + c.Key + "<");
      size_t from = text == std::string::npos ? text : document.rfind("<w:p>", text);
      if (const size_t other = text == std::string::npos ? text : document.rfind("<w:p ", text);
          other != std::string::npos && (from == std::string::npos || other > from))
        from = other;
      std::string xml = from == std::string::npos ? "" : document.substr(from, document.find("</w:p>", text) - from);
      for (const char *kind : {"<w:pStyle w:val=\"", "<w:rStyle w:val=\""})
        for (size_t at = xml.find(kind); at != std::string::npos; at = xml.find(kind, at + 1)) {
          const size_t start = at + std::string(kind).size();
          const std::string id = xml.substr(start, xml.find('"', start) - start);
          if (const size_t def = styles.find("w:styleId=\"" + id + "\""); def != std::string::npos)
            xml += styles.substr(def, styles.find("</w:style>", def) - def);
        }
      if (xml.find(c.Lo) == std::string::npos) loFailures += "  " + name + " " + c.Key + ": " + xml + "\n";
    }
  }
  EXPECT_TRUE(loFailures.empty()) << "LibreOffice's reading of our saves lacks:\n" << loFailures;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace raised_text
}  // namespace kdn
