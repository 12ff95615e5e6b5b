// Hidden text (a DOCX run's w:vanish, RTF's \v, HTML's display:none), read as each reader reads
// it: our PDF shows the words LibreOffice's (a browser's, for HTML) PDF of the same file shows, in
// the same order; our page pictures are those of the same file without the hidden text; the plain
// text keeps it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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
// mark hidden too), the third shown. AHidden false leaves the hidden parts out. The text after the
// hidden words is black by its own format in both, so that it is a run of its own in both and
// drawn from the same place.
std::string Docx(bool AHidden) {
  auto run = [](const std::string &AText, const std::string &AProps) {
    return "<w:r>" + (AProps.empty() ? AProps : "<w:rPr>" + AProps + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
           AText + "</w:t></w:r>";
  };
  const std::string vanish = "<w:vanish/>";
  std::string body = "<w:p>" + run("Alpha bravo ", "") + (AHidden ? run("secretone hiddenword ", vanish) : "") +
                     run("charlie delta.", "<w:color w:val=\"000000\"/>") + "</w:p>";
  if (AHidden)
    body += "<w:p><w:pPr><w:rPr>" + vanish + "</w:rPr></w:pPr>" + run("Wholly concealed paragraph.", vanish) + "</w:p>";
  body += "<w:p>" + run("Echo foxtrot golf.", "") + "</w:p>";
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
         (AHidden ? "<span style=\"display:none\">secretone hiddenword </span>" : "") +
         "<span style=\"color:#000000\">charlie delta.</span></p>" +
         (AHidden ? "<p style=\"display:none\">Wholly concealed paragraph.</p>" : "") +
         "<p>Echo foxtrot golf.</p></body></html>";
}

std::string Rtf(bool AHidden) {
  return std::string(
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\pard Alpha bravo ") +
         (AHidden ? "{\\v secretone hiddenword }" : "") + "{\\cf1 charlie delta.}\\par" +
         (AHidden ? "\\pard\\v Wholly concealed paragraph.\\par\\v0" : "") + "\\pard Echo foxtrot golf.\\par}";
}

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

// How dark a pixel is, 0 (white) to 255.
int Ink(uint32_t APixel) {
  const int r = (APixel >> 16) & 0xFF, g = (APixel >> 8) & 0xFF, b = APixel & 0xFF;
  return 255 - (r * 299 + g * 587 + b * 114) / 1000;
}

std::vector<uint32_t> FirstPage(TQuorvelCore &ACore) {
  TKDNPagePictures pictures(ACore.Editor(), 72);
  Integer w = 0, h = 0;
  return pictures.PagePixels(0, w, h);
}

// The fixture AMake(true) saved as AName: our PDF's words are the reference's, the plain text
// keeps the hidden words, and the first page is the page of AMake(false). The reference is
// LibreOffice's PDF, or for a web page (whose hidden elements LibreOffice does not hide) the
// browser's.
void CheckHidden(const char *AName, TKDNFileType AType, std::string (*AMake)(bool AHidden)) {
  const bool web = AType == aftHTML;
  if (web)
    KDN_REQUIRE_TOOL(test::HaveCommand("chromium"), "a headless browser (chromium)");
  else
    KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  KDNStartFormats();
  const fs::path root = test::FreshTestFolder("quorvel-hidden-");
  std::ofstream(root / AName, std::ios::binary) << AMake(true);
  fs::create_directories(root / "lo");
  const fs::path lo = root / "lo" / (fs::path(AName).stem().string() + ".pdf");
  if (web) {
    test::CommandOutput("timeout -k 10 300 chromium --headless --no-sandbox --disable-gpu --user-data-dir=" +
                        Quoted(root / "browser") + " --no-pdf-header-footer --print-to-pdf=" + Quoted(lo) +
                        " 'file://" + (root / AName).string() + "' >/dev/null 2>&1");
  } else {
    const fs::path profile = fs::read_symlink("/proc/self/exe").parent_path() / "lo-profile-hidden-text";
    test::CommandOutput("timeout -k 10 300 soffice -env:UserInstallation=file://" + profile.string() +
                        " --headless --norestore --convert-to pdf --outdir " + Quoted(root / "lo") + " " +
                        Quoted(root / AName) + " >/dev/null 2>&1");
  }
  ASSERT_TRUE(fs::exists(lo)) << "no reference PDF";
  // The oracle hides the words too; else it would be no measure of hiding.
  ASSERT_EQ(PdfWords(lo), std::vector<std::string>(std::begin(kShownWords), std::end(kShownWords)));
  TQuorvelCore core;
  Load(core, AMake(true), AType);
  const fs::path ours = root / (std::string(AName) + ".pdf");
  KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
  EXPECT_EQ(PdfWords(ours), PdfWords(lo));
  // The plain text keeps the hidden words.
  TMemoryStream text;
  core.SaveToStream(&text, aftTXT);
  const std::string plain(reinterpret_cast<const char *>(text.Memory()), static_cast<size_t>(text.Size()));
  for (const char *w : kHiddenWords) EXPECT_NE(plain.find(w), std::string::npos) << w;
  // The page is the page of the same document without the hidden text: no ink where it was, no
  // room taken; and it shows the rest. The runs around hidden text are measured apart, which may
  // move a glyph's edge by a fraction of a pixel: a few pixels may differ, hidden words drawn or
  // text moved by them would change thousands.
  TQuorvelCore without;
  Load(without, AMake(false), AType);
  const std::vector<uint32_t> page = FirstPage(core), control = FirstPage(without);
  ASSERT_EQ(page.size(), control.size());
  size_t inked = 0, differ = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    inked += Ink(control[i]) > 64;
    differ += std::abs(Ink(page[i]) - Ink(control[i])) > 64;
  }
  EXPECT_GT(inked, 300u);
  EXPECT_LT(differ, inked / 50) << differ << " of " << inked << " inked pixels differ";
  fs::remove_all(root);
}

TEST(HiddenText, DocxVanishedRunsAndParagraphs) {
  CheckHidden("hidden.docx", aftDOCX, Docx);
}

TEST(HiddenText, HtmlElementsNotDisplayed) {
  CheckHidden("hidden.html", aftHTML, Html);
}

TEST(HiddenText, RtfHiddenGroupsAndParagraphs) {
  CheckHidden("hidden.rtf", aftRTF, Rtf);
}

}  // namespace
}  // namespace kdn
