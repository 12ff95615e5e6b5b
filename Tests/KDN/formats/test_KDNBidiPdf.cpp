// Hebrew and Arabic in left-to-right and right-to-left paragraphs, mixed with numbers and Latin
// words, read from HTML, DOCX and RTF made here: the library's own PDF shows the words of
// LibreOffice's PDF of the same file in the same order (pdftotext of both, made in this run).
// pdftotext reads a line's words by where their glyphs stand and their letters through the
// fonts' character maps, so the order of the words and of the letters in them, the joined
// Arabic forms and the direction of every paragraph all show in what it gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

struct TFixture {
  const char *Name;  // file name, with the extension that tells the format; the stems differ
  std::string Content;
};

std::string Html(const std::string &ABody) {
  return "<html><head><meta charset=\"utf-8\"></head><body>" + ABody + "</body></html>";
}

// A package of the one document part LibreOffice and the reader need.
std::string Docx(const std::string &ABody) {
  const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  return test::ZipPackage(
      {{"[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>"},
       {"_rels/.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>"},
       {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"" + w +
                                 "\"><w:body>" + ABody + "</w:body></w:document>"}});
}

std::string Run(const std::string &AText, bool ARtl = false) {
  return std::string("<w:r>") + (ARtl ? "<w:rPr><w:rtl/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + AText +
         "</w:t></w:r>";
}

std::string Rtf(const std::string &ABody) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 " + ABody + "}";
}

// Hebrew and Arabic words as UTF-8 and as RTF escapes.
const std::string kShalom = "\u05E9\u05DC\u05D5\u05DD", kOlam = "\u05E2\u05D5\u05DC\u05DD";
const std::string kMarhaban = "\u0645\u0631\u062D\u0628\u0627", kBilalam = "\u0628\u0627\u0644\u0639\u0627\u0644\u0645";
const std::string kShalomRtf = "\\u1513?\\u1500?\\u1493?\\u1501?";
const std::string kMarhabanRtf = "\\u1605?\\u1585?\\u1581?\\u1576?\\u1575?";

std::vector<TFixture> Fixtures() {
  return {
      {"hebrew-in-latin.html", Html("<p>A " + kShalom + " B</p>")},
      {"rtl-hebrew-number-latin.html", Html("<p dir=\"rtl\">" + kShalom + " " + kOlam + " 123 abc</p>")},
      {"arabic-in-latin.html", Html("<p>Hello " + kMarhaban + " " + kBilalam + " end</p>")},
      {"rtl-arabic-number.html", Html("<div dir=\"rtl\"><p>" + kMarhaban + " " + kBilalam + " 2024</p></div>")},
      {"rtl-hebrew-runs.docx",
       Docx("<w:p><w:pPr><w:bidi/></w:pPr>" + Run(kShalom + " " + kOlam, true) + Run(" 42 abc") + "</w:p>")},
      {"arabic-across-runs.docx",
       Docx("<w:p>" + Run("start ") + Run(kMarhaban, true) + Run(" " + kBilalam + " end") + "</w:p>")},
      {"rtl-arabic-latin.docx",
       Docx("<w:p><w:pPr><w:bidi/></w:pPr>" + Run("PDF ") + Run(kMarhaban + " " + kBilalam, true) + "</w:p>")},
      {"rtl-hebrew-number.rtf", Rtf("\\pard\\rtlpar " + kShalomRtf + " 7 xyz\\par")},
      {"arabic-between-latin.rtf", Rtf("\\pard\\ltrpar abc " + kMarhabanRtf + " def\\par")},
      // Runs of digits and Latin letters read right to left (\\rtlch last, as word processors mark
      // them), in both directions of paragraph.
      {"rtl-runs-digits-latin.rtf",
       Rtf("\\pard\\ltrpar Start {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\rtlch 12 34 abc def} end\\par\\pard\\rtlpar " +
           kShalomRtf + " {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\rtlch 56 78 ghi}\\par")},
  };
}

// The words of pdftotext's text in reading order; the direction marks it puts around runs are
// blanks.
std::vector<std::string> PdfWords(const fs::path &APdf) {
  std::string text = test::CommandOutput("pdftotext -enc UTF-8 '" + APdf.string() + "' - 2>/dev/null");
  for (const char *mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u200E", "\u200F"})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 3, " ");
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\f' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::string Joined(const std::vector<std::string> &AWords) {
  std::string s;
  for (const std::string &w : AWords) s += (s.empty() ? "" : " ") + w;
  return s;
}

TEST(BidiPdf, WordsAndTheirOrderAsInLibreOfficesPdf) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path root = test::FreshTestFolder("quorvel-bidi-pdf-");
  fs::create_directories(root / "in");
  std::string html, others;
  for (const TFixture &f : Fixtures()) {
    std::ofstream(root / "in" / f.Name, std::ios::binary) << f.Content;
    std::string &list = fs::path(f.Name).extension() == ".html" ? html : others;
    list += " '" + (root / "in" / f.Name).string() + "'";
  }
  // HTML through LibreOffice's word processor (its web view lays a page out otherwise).
  const fs::path profile = fs::read_symlink("/proc/self/exe").parent_path() / "lo-profile-bidi-pdf";
  const std::string soffice = "timeout -k 10 300 soffice -env:UserInstallation=file://" + profile.string() +
                              " --headless --norestore --convert-to pdf --outdir '" + (root / "lo").string() + "'";
  test::CommandOutput(soffice + " --infilter='HTML (StarWriter)'" + html + " >/dev/null 2>&1");
  test::CommandOutput(soffice + others + " >/dev/null 2>&1");
  KDNStartFormats();
  std::string differ;
  for (const TFixture &f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    const fs::path lo = root / "lo" / (fs::path(f.Name).stem().string() + ".pdf");
    ASSERT_TRUE(fs::exists(lo)) << "LibreOffice made no PDF";
    const fs::path ours = root / (std::string(f.Name) + ".pdf");
    const std::string ext = fs::path(f.Name).extension().string();
    const TKDNFileType type = ext == ".html" ? aftHTML : ext == ".docx" ? aftDOCX : aftRTF;
    const std::string message = test::ThrownMessage([&] {
      TQuorvelCore core;
      TFileStream in(UTF8ToString((root / "in" / f.Name).string()), fmOpenRead | fmShareDenyNone);
      core.LoadFromStream(&in, type);
      KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    });
    ASSERT_EQ(message, "no exception");
    const std::vector<std::string> want = PdfWords(lo), got = PdfWords(ours);
    ASSERT_FALSE(want.empty());
    const bool same = want == got;
    std::printf("%-30s %s\n  LibreOffice: %s\n  ours:        %s\n", f.Name, same ? "same" : "DIFFERENT",
                Joined(want).c_str(), Joined(got).c_str());
    if (!same) differ += std::string(" ") + f.Name;
    EXPECT_EQ(Joined(got), Joined(want));
  }
  std::printf("fixtures whose words differ:%s\n", differ.empty() ? " none" : differ.c_str());
  fs::remove_all(root);
}

}  // namespace
}  // namespace kdn
