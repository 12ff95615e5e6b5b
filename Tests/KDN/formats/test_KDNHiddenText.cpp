// Hidden text (a DOCX run's w:vanish, RTF's \v, HTML's display:none), read as each reader reads
// it: our PDF shows the words LibreOffice's PDF of the same file shows, in the same order; our page
// pictures are those of the same file without the hidden text; the plain text keeps it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "component/KDNFormatRoutes.h"
#include "component/KDNPagePictures.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A document of three paragraphs: hidden words inside the first, a wholly hidden second one (its
// mark hidden too), the third shown. AHidden false leaves the hidden parts out.
std::string Docx(bool AHidden) {
  auto run = [](const std::string &AText, bool AVanish) {
    return "<w:r>" + std::string(AVanish ? "<w:rPr><w:vanish/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + AText +
           "</w:t></w:r>";
  };
  std::string body = "<w:p>" + run("Alpha bravo ", false) + (AHidden ? run("secretone hiddenword ", true) : "") +
                     run("charlie delta.", false) + "</w:p>";
  if (AHidden)
    body += "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>" + run("Wholly concealed paragraph.", true) + "</w:p>";
  body += "<w:p>" + run("Echo foxtrot golf.", false) + "</w:p>";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
  return test::ZipPackage({
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"" +
           rel + "\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
           "</w:body></w:document>"},
  });
}

std::string Html(bool AHidden) {
  return std::string("<html><body><p>Alpha bravo ") +
         (AHidden ? "<span style=\"display:none\">secretone <b>hiddenword</b> </span>" : "") + "charlie delta.</p>" +
         (AHidden ? "<p style=\"display:none\">Wholly concealed paragraph.</p>" : "") +
         "<p>Echo foxtrot golf.</p></body></html>";
}

std::string Rtf(bool AHidden) {
  return std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Alpha bravo ") +
         (AHidden ? "{\\v secretone hiddenword }" : "") + "charlie delta.\\par" +
         (AHidden ? "\\pard\\v Wholly concealed paragraph.\\par\\v0" : "") + "\\pard Echo foxtrot golf.\\par}";
}

struct HiddenCase {
  const char *Name;  // the fixture's file name
  TKDNFileType Type;
  std::string (*Make)(bool AHidden);
};

const HiddenCase kCases[] = {
    {"hidden.docx", aftDOCX, Docx},
    {"hidden.html", aftHTML, Html},
    {"hidden.rtf", aftRTF, Rtf},
};

const char *const kShownWords[] = {"Alpha", "bravo", "charlie", "delta.", "Echo", "foxtrot", "golf."};
const char *const kHiddenWords[] = {"secretone", "hiddenword", "Wholly", "concealed", "paragraph."};

std::string Quoted(const fs::path &APath) {
  return "'" + APath.string() + "'";
}

// The words of a PDF in reading order.
std::vector<std::string> PdfWords(const fs::path &APdf) {
  std::istringstream in(test::CommandOutput("pdftotext -enc UTF-8 " + Quoted(APdf) + " - 2>/dev/null"));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void Load(TQuorvelCore &ACore, const std::string &ABytes, TKDNFileType AType) {
  TMemoryStream in;
  in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  in.SetPosition(0);
  ACore.LoadFromStream(&in, AType);
}

std::vector<uint32_t> FirstPage(TQuorvelCore &ACore) {
  TKDNPagePictures pictures(ACore.Editor(), 72);
  Integer w = 0, h = 0;
  return pictures.PagePixels(0, w, h);
}

TEST(HiddenText, PdfShowsLibreOfficesWordsAndPagesShowNoHiddenText) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  KDNStartFormats();
  const fs::path root = test::FreshTestFolder("quorvel-hidden-");
  std::string names;
  for (const HiddenCase &c : kCases) {
    const std::string bytes = c.Make(true);
    std::ofstream(root / c.Name, std::ios::binary) << bytes;
    names += " " + Quoted(root / c.Name);
  }
  // One LibreOffice run for every fixture, with its profile in the build tree.
  const fs::path profile = fs::read_symlink("/proc/self/exe").parent_path() / "lo-profile-hidden-text";
  test::CommandOutput("timeout -k 10 300 soffice -env:UserInstallation=file://" + profile.string() +
                      " --headless --norestore --convert-to pdf --outdir " + Quoted(root / "lo") + names +
                      " >/dev/null 2>&1");
  const std::vector<std::string> shown(std::begin(kShownWords), std::end(kShownWords));
  for (const HiddenCase &c : kCases) {
    SCOPED_TRACE(c.Name);
    const fs::path lo = root / "lo" / (fs::path(c.Name).stem().string() + ".pdf");
    ASSERT_TRUE(fs::exists(lo)) << "LibreOffice made no PDF";
    // The oracle hides the words too; else it would be no measure of hiding.
    ASSERT_EQ(PdfWords(lo), shown);
    TQuorvelCore core;
    Load(core, c.Make(true), c.Type);
    const fs::path ours = root / (std::string(c.Name) + ".pdf");
    KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    EXPECT_EQ(PdfWords(ours), PdfWords(lo));
    // The plain text keeps the hidden words.
    TMemoryStream text;
    core.SaveToStream(&text, aftTXT);
    const std::string plain(static_cast<const char *>(text.Memory()), static_cast<size_t>(text.Size()));
    for (const char *w : kHiddenWords) EXPECT_NE(plain.find(w), std::string::npos) << w;
    // The page is the page of the same document without the hidden text: no ink where it was,
    // no room taken; and it shows the rest.
    TQuorvelCore without;
    Load(without, c.Make(false), c.Type);
    const std::vector<uint32_t> page = FirstPage(core), control = FirstPage(without);
    size_t inked = 0;
    for (uint32_t p : control) inked += (p & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(inked, 500u);
    EXPECT_TRUE(page == control) << "the page differs from the page without the hidden text";
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kdn
