// Every corpus DOCX file through the component to PDF: a complete PDF or, for a broken file, a
// clear message and no output file; page counts and the text the pages show against LibreOffice's
// PDF of the same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "PdfText.h"
#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The symbol-font codes of list bullets and formulas that LibreOffice's PDFs keep as private-use
// characters, as the characters they draw (a bullet, a minus, a small square, a parenthesis and a
// logical or), which is what ours show.
char32_t SymbolFontCode(char32_t ACh) {
  switch (ACh) {
    case 0xF0B7:
      return 0x2022;
    case 0xF02D:
      return 0x2212;
    case 0xF0A7:
      return 0x25AA;
    case 0xF028:
      return u'(';
    case 0xF0DA:
      return 0x2228;
    default:
      return ACh;
  }
}

// The characters of a text without white space, sorted: where lines break, whether a gap is a
// space or a shift, and the order in which an extraction reads table cells and columns differ
// between extractions without the text differing; lost, added or wrongly encoded text shows.
std::u32string Characters(const std::string &AText) {
  std::u32string out;
  for (size_t i = 0; i < AText.size();) {
    const unsigned char lead = static_cast<unsigned char>(AText[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = len == 1 ? lead : lead & (0x3F >> (len - 1));
    for (size_t k = 1; k < len && i + k < AText.size(); ++k)
      ch = (ch << 6) | (static_cast<unsigned char>(AText[i + k]) & 0x3F);
    i += len;
    if (ch != 0xA0 && ch != 0xFEFF && !(ch < 0x80 && std::isspace(static_cast<int>(ch)))) out += SymbolFontCode(ch);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The share of documents whose PDF shows the same characters as LibreOffice's PDF when this test
// was last tuned (99 of 111, once capitals came from styles, headers from earlier sections, marks
// stayed off formatted text, endnotes and footers' page boxes were shown and symbol-font codes
// compared as what they draw); it must not drop.
constexpr double kPdfTextShareFloor = 0.89;

TEST(QuorvelCorpus, EveryDocxBecomesAPdfOrAClearMessage) {
  KDN_REQUIRE_CORPUS();
  const auto reference = test::PageCountsByName(test::DataFile("layout/corpus_pages_reference.tsv"));
  // LibreOffice's PDF texts (pdftotext).
  const auto texts = test::TextsByName(test::DataFile("docx-text/libreoffice-pdf-texts.txt"));
  ASSERT_GT(texts.size(), 100u);
  int textCompared = 0, sameText = 0;
  std::string differing;
  // This process's own folder, so that runs in other checkouts do not remove its files.
  fs::path dir = fs::temp_directory_path() / ("quorvel-vcl-corpus-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int converted = 0, refused = 0, compared = 0, samePages = 0;
  for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
    SCOPED_TRACE(file.filename().string());
    fs::path out = dir / (file.stem().string() + ".pdf");
    fs::remove(out);
    TQuorvel q;
    std::string message = test::ThrownMessage([&] {
      q.LoadFromFile(UTF8ToString(file.string()));
      q.SaveToFile(UTF8ToString(out.string()));
    });
    if (message != "no exception") {
      ++refused;
      EXPECT_FALSE(message.empty());
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ++converted;
    std::string pdf = test::ReadFileBytes(out);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos);
    auto ref = reference.find(file.filename().string());
    if (ref != reference.end() && ref->second > 0) {
      ++compared;
      samePages += q.Editor()->Pages()->Count() == ref->second;
    }
    auto text = texts.find(file.filename().string());
    if (text != texts.end()) {
      ++textCompared;
      if (Characters(test::PdfShownText(pdf)) == Characters(text->second))
        ++sameText;
      else
        differing += " " + file.filename().string();
    }
    fs::remove(out);
  }
  fs::remove_all(dir);
  // The deliberately broken files are few; the page-count share may only go up.
  EXPECT_LE(refused, 5);
  ASSERT_GT(compared, 0);
  EXPECT_GE(double(samePages) / compared, 0.90) << samePages << " of " << compared;
  RecordProperty("page_count_share", std::to_string(samePages) + "/" + std::to_string(compared));
  ASSERT_GT(textCompared, 0);
  EXPECT_GE(double(sameText) / textCompared, kPdfTextShareFloor) << sameText << " of " << textCompared;
  RecordProperty("pdf_text_share", std::to_string(sameText) + "/" + std::to_string(textCompared));
  std::printf("same PDF text %d of %d; differing:%s\n", sameText, textCompared, differing.c_str());
  std::printf("converted %d, refused %d, same page count %d of %d\n", converted, refused, samePages, compared);
}

// A save loses nothing a reader sees: every corpus document saved as DOCX and loaded again lays out
// into the same pages showing the same characters (headers, notes, text boxes and all).
TEST(QuorvelCorpus, ASavedDocumentShowsWhatTheOriginalShowed) {
  KDN_REQUIRE_CORPUS();
  fs::path dir = fs::temp_directory_path() / ("quorvel-vcl-resave-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int compared = 0;
  for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
    SCOPED_TRACE(file.filename().string());
    const fs::path before = dir / "before.pdf", saved = dir / "saved.docx", after = dir / "after.pdf";
    int pagesBefore = 0;
    {
      TQuorvel q;
      const std::string message = test::ThrownMessage([&] {
        q.LoadFromFile(UTF8ToString(file.string()));
        q.SaveToFile(UTF8ToString(before.string()));
        q.SaveToFile(UTF8ToString(saved.string()));
      });
      if (message != "no exception") continue;  // the broken files: the test above covers them
      pagesBefore = q.Editor()->Pages()->Count();
    }
    TQuorvel again;
    ASSERT_EQ(test::ThrownMessage([&] {
                again.LoadFromFile(UTF8ToString(saved.string()));
                again.SaveToFile(UTF8ToString(after.string()));
              }),
              "no exception");
    ++compared;
    EXPECT_EQ(again.Editor()->Pages()->Count(), pagesBefore);
    EXPECT_EQ(Characters(test::PdfShownText(test::ReadFileBytes(after))),
              Characters(test::PdfShownText(test::ReadFileBytes(before))));
  }
  fs::remove_all(dir);
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace kdn
