// Do our lines break where the independent word processor's do? Every file of the shared corpus is
// converted to PDF by our program, and the lines of that PDF (Tests/data/layout-lines/lines.py:
// each line's words in reading order, page by page) are aligned with the lines of the word
// processor's PDF of the same file, made by the same script and committed beside it. A file's
// share is the part of the reference's lines that stand as a line of ours with the same words in
// the same order; the alignment runs over the whole document (its longest common sequence of
// lines), so a page break moved by a line costs that line only, and a line break moved costs the
// lines on both sides of it. No word of any file may be drawn outside its page.
//
// Pages count too: a line is also said to stand on the same page when it is alike and on the page
// of the same number (a page break moved early in a document moves every line after it), and a
// file's number of pages is held against LibreOffice's.
//
// One suite a format, so that they run side by side. Each format's shares are held by a floor just
// under the shares recorded in Tests/data/layout-lines/shares-FORMAT.txt, and each file's too: a
// file whose share of lines (or of lines on their page) falls more than kFileSlack below its
// recorded one fails, as does a file whose number of pages moves further from LibreOffice's than
// recorded; the files whose share fell below (or rose above) their recorded one are printed, so a
// change that moves lines shows on the day it is made. After a change that moves lines for the better, record the shares again from
// the build tree (one command; review the diff of the shares files before committing it):
//   QUORVEL_LINES_RECORD=1 ctest -R '^CorpusLines'
// The references are made again (a new version of the word processor, a new corpus) with
//   Tests/data/layout-lines/lines.py reference ../shared/corpus Tests/data/layout-lines
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A format's share may fall this much below its recorded one (the recording rounds to the line).
constexpr double kFloorSlack = 0.001;
// A file's share may fall this much below its recorded one before the file fails on its own.
constexpr double kFileSlack = 0.05;

// The lines of a PDF as lines.py gives them. A line's key is its words, marked when it stands
// beside the line before it on the same row (a table cell, text after a tab); its page key is the
// same after the number of its page.
struct TLines {
  std::vector<std::string> Keys, PageKeys;
  std::vector<std::string> Outside;
  size_t Pages = 0;
};

TLines ParseLines(const std::string &AText) {
  TLines out;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("page ", 0) == 0) {
      ++out.Pages;
    } else if (line.rfind("line ", 0) == 0 || line.rfind("beside ", 0) == 0) {
      out.Keys.push_back(line);
      out.PageKeys.push_back(std::to_string(out.Pages) + " " + line);
    } else if (line.rfind("outside ", 0) == 0) {
      out.Outside.push_back(line.substr(8));
    }
  }
  return out;
}

std::string ReadGzip(const fs::path &APath) {
  std::string out;
  gzFile in = gzopen(APath.c_str(), "rb");
  if (!in) return out;
  char buf[65536];
  for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  gzclose(in);
  return out;
}

// The length of the longest common sequence of two lists of lines, a bit of a machine word per
// line of the first (bit-parallel, as Crochemore and others give it): a document of ten thousand
// lines against another takes moments and kilobytes, where a table of both would take gigabytes.
size_t CommonLines(const std::vector<std::string> &A, const std::vector<std::string> &B) {
  const size_t words = (A.size() + 63) / 64;
  if (words == 0 || B.empty()) return 0;
  // For each distinct line, the positions of A where it stands.
  std::unordered_map<std::string, std::vector<uint64_t>> where;
  for (size_t i = 0; i < A.size(); ++i) {
    std::vector<uint64_t> &m = where[A[i]];
    if (m.empty()) m.assign(words, 0);
    m[i / 64] |= uint64_t{1} << (i % 64);
  }
  std::vector<uint64_t> v(words, ~uint64_t{0});
  for (const std::string &line : B) {
    const auto it = where.find(line);
    if (it == where.end()) continue;
    const std::vector<uint64_t> &m = it->second;
    uint64_t carry = 0;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t u = v[w] & m[w], sum = v[w] + u, total = sum + carry;
      carry = (sum < v[w] || total < sum) ? 1 : 0;
      // v - u: the bits of v where the line does not stand.
      v[w] = total | (v[w] - u);
    }
  }
  size_t zeros = 0;
  for (size_t i = 0; i < A.size(); ++i)
    if (!((v[i / 64] >> (i % 64)) & 1)) ++zeros;
  return zeros;
}

// A file's (or a format's) lines alike, of the reference's lines, and of them those alike on the
// page of the same number; and the pages of ours and of the reference (none where not recorded).
struct TShare {
  size_t Common = 0, Total = 0, OnPage = 0, Pages = 0, RefPages = 0;
  bool HasPages = false;
  double Value() const { return Total ? static_cast<double>(Common) / static_cast<double>(Total) : 1.0; }
  double PageValue() const { return Total ? static_cast<double>(OnPage) / static_cast<double>(Total) : 1.0; }
  size_t PagesApart() const { return Pages > RefPages ? Pages - RefPages : RefPages - Pages; }
};

TShare ShareOf(const TLines &AReference, const TLines &AOurs) {
  TShare s;
  s.Common = CommonLines(AReference.Keys, AOurs.Keys);
  s.Total = AReference.Keys.size();
  s.OnPage = CommonLines(AReference.PageKeys, AOurs.PageKeys);
  s.Pages = AOurs.Pages;
  s.RefPages = AReference.Pages;
  s.HasPages = true;
  return s;
}

// What a command printed (standard output and error) and how it ended.
struct TRun {
  int Status = -1;
  std::string Output;
};

TRun Run(const std::string &ACommand) {
  TRun r;
  if (FILE *p = popen((ACommand + " 2>&1").c_str(), "r")) {
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::string Quoted(const fs::path &APath) {
  return "'" + APath.string() + "'";
}

// The lines of a PDF, read by the script that made the references.
TLines LinesOfPdf(const fs::path &APdf) {
  return ParseLines(test::CommandOutput("/usr/bin/python3 " + Quoted(test::DataFile("layout-lines/lines.py")) +
                                        " lines " + Quoted(APdf) + " 2>/dev/null"));
}

bool HaveLineTools() {
  return test::HaveCommand("python3") && test::HaveCommand("pdftotext") && test::HaveCommand("qpdf");
}

// A PDF of one page written here, of words in Helvetica: each at its place (points from the
// bottom left) and size.
struct TPlaced {
  double X, Y, Size;
  std::string Text;
};

std::string HandMadePdf(double AWidth, double AHeight, const std::vector<TPlaced> &AWords) {
  std::ostringstream content;
  for (const TPlaced &w : AWords)
    content << "BT /F1 " << w.Size << " Tf " << w.X << " " << w.Y << " Td (" << w.Text << ") Tj ET\n";
  std::ostringstream box;
  box << "[0 0 " << AWidth << " " << AHeight << "]";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + box.str() +
          " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.str().size()) + " >>\nstream\n" + content.str() + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    pdf += entry;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

std::vector<std::string> Numbered(size_t ACount, const std::string &APrefix) {
  std::vector<std::string> out;
  for (size_t i = 0; i < ACount; ++i) out.push_back(APrefix + std::to_string(i));
  return out;
}

// The measure: what a moved line break, page break, lost or added line costs, over documents
// shorter and longer than a machine word of lines.
TEST(CorpusLines, TheMeasureCountsLinesThatMoved) {
  const std::vector<std::string> ref = {"line A quick brown", "line fox jumps over", "line the lazy dog.", "line Name",
                                        "beside Value"};
  const struct {
    const char *what;
    std::vector<std::string> ours;
    size_t common;
  } cases[] = {
      {"the same lines", ref, 5},
      {"a line break moved by a word costs the lines on both sides of it",
       {"line A quick brown fox", "line jumps over", "line the lazy dog.", "line Name", "beside Value"},
       3},
      {"a line lost", {"line A quick brown", "line the lazy dog.", "line Name", "beside Value"}, 4},
      {"lines of ours more cost nothing",
       {"line A quick brown", "line extra", "line fox jumps over", "line the lazy dog.", "line Name", "beside Value"},
       5},
      {"text after a tab dropped to a row of its own",
       {"line A quick brown", "line fox jumps over", "line the lazy dog.", "line Name", "line Value"},
       4},
      {"two lines swapped",
       {"line fox jumps over", "line A quick brown", "line the lazy dog.", "line Name", "beside Value"},
       4},
      {"nothing set", {}, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(CommonLines(ref, c.ours), c.common) << c.what;
  // Pages are not part of the lines' alignment: a page break moved by a line costs nothing there;
  // it costs the lines that left their page in the share of lines on their page, and a page more.
  const TLines onePage = ParseLines("page 1 612.0 792.0\nline a\nline b\nline c\n"),
               twoPages = ParseLines("page 1 612.0 792.0\nline a\nline b\npage 2 612.0 792.0\nline c\n"),
               breakFirst = ParseLines("page 1 612.0 792.0\npage 2 612.0 792.0\nline a\nline b\nline c\n");
  EXPECT_EQ(ShareOf(onePage, twoPages).Value(), 1.0);
  EXPECT_EQ(twoPages.Pages, 2u);
  EXPECT_EQ(ShareOf(onePage, twoPages).OnPage, 2u);
  EXPECT_EQ(ShareOf(onePage, twoPages).PagesApart(), 1u);
  EXPECT_EQ(ShareOf(twoPages, twoPages).OnPage, 3u);
  // Every line pushed to the next page by a break before the first: all alike, none on its page.
  EXPECT_EQ(ShareOf(onePage, breakFirst).Value(), 1.0);
  EXPECT_EQ(ShareOf(onePage, breakFirst).PageValue(), 0.0);
  // Hundreds of lines, one changed in the middle and one lost near the end; and a document whose
  // lines all broke elsewhere.
  std::vector<std::string> longRef = Numbered(300, "line "), longOurs = longRef;
  longOurs[150] = "line changed";
  longOurs.erase(longOurs.begin() + 290);
  EXPECT_EQ(CommonLines(longRef, longOurs), 298u);
  EXPECT_EQ(CommonLines(longRef, Numbered(300, "line other ")), 0u);
}

// Against the plain table of the longest common sequence, on random lists over a few lines, of
// lengths around the machine word's.
TEST(CorpusLines, TheMeasureIsTheLongestCommonSequence) {
  std::mt19937 random(84);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> a(random() % 200), b(random() % 200);
    for (auto &s : a) s = std::string(1, static_cast<char>('a' + random() % 4));
    for (auto &s : b) s = std::string(1, static_cast<char>('a' + random() % 4));
    std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
      for (size_t j = 1; j <= b.size(); ++j)
        t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    ASSERT_EQ(CommonLines(a, b), t[a.size()][b.size()]) << a.size() << " against " << b.size();
  }
}

// The script's grouping on a page written here: cells of one row are lines beside each other, a
// raised number stays on its line, a leader reads as three dots whatever its length, a bullet as
// one, rows are read from the top, and words beyond the right and the bottom edge are seen and
// reported.
TEST(CorpusLines, TheScriptGroupsWordsIntoLines) {
  KDN_REQUIRE_TOOL(HaveLineTools(), "python3, poppler-utils and qpdf");
  const fs::path dir = test::FreshTestFolder("quorvel-lines-");
  const fs::path pdf = dir / "page.pdf";
  std::ofstream(pdf, std::ios::binary) << HandMadePdf(612, 792,
                                                      {{72, 700, 12, "Name"},
                                                       {300, 700, 12, "Value"},
                                                       {72, 680, 12, "Model.............................4"},
                                                       {72, 660, 12, "A note"},
                                                       {109, 665, 7, "1"},
                                                       {114, 660, 12, "ends here."},
                                                       {72, 640, 12, "\x95"},
                                                       {90, 640, 12, "Item"},
                                                       {72, 620, 12, "Set wide"},
                                                       {640, 620, 12, "Lost"},
                                                       {72, -20, 12, "Below"}});
  const std::string got = test::CommandOutput("/usr/bin/python3 " + Quoted(test::DataFile("layout-lines/lines.py")) +
                                              " lines " + Quoted(pdf) + " 2>&1");
  fs::remove_all(dir);
  std::vector<std::string> records;
  std::istringstream in(got);
  for (std::string line; std::getline(in, line);)
    records.push_back(line.rfind("outside ", 0) == 0 ? "outside " + line.substr(line.rfind(' ') + 1) : line);
  const std::vector<std::string> want = {
      "page 1 612.0 792.0", "line Name",    "beside Value",  "line Model ... 4", "line A note 1 ends here.",
      "line \u2022",        "beside Item",  "line Set wide", "beside Lost",      "line Below",
      "outside Lost",       "outside Below"};
  EXPECT_EQ(records, want) << got;
}

// The corpus files our program does not convert, with the reason.
const std::map<std::string, std::string> &Refused() {
  const std::string word95 = "a Word 6/95 file, which the DOC reader does not read";
  const std::string notRtf = "does not begin as RTF, which the reader refuses";
  const std::string zip = "a damaged ZIP archive that only a repairing reader opens";
  static const std::map<std::string, std::string> refused = {
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx", zip},
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx", zip},
      {"poi-Bug51944.doc", word95},
      {"poi-Bug60936.doc", word95},
      {"poi-Word6_sections2.doc", word95},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf", notRtf},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf", notRtf},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf",
       "its outermost group is never closed, which the reader refuses (LibreOffice makes no PDF of it either)"},
  };
  return refused;
}

// Files with a word outside its page today, with the cause (to be mended in the library).
const std::map<std::string, std::string> &KnownOutside() {
  static const std::map<std::string, std::string> known = {
      {"poi-bug59058.docx",
       "from page 5 on, lines of the body text are set wider than their column, and their last words stand past "
       "the page's right edge (up to 624 pt of 612)"},
      {"pandoc-table_simple.rtf",
       "rows of four cells with one cell boundary (\\cellx): the three cells past it are set 100 pt apart beyond "
       "the row's end, past the page's right edge"},
  };
  return known;
}

// name -> (common, total[, on page, pages, reference's pages]) of a shares file.
std::map<std::string, TShare> ReadShares(const fs::path &APath, TShare &AFormat) {
  std::map<std::string, TShare> out;
  std::ifstream in(APath);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    TShare share;
    if (!(s >> name >> share.Common >> share.Total)) continue;
    if (s >> share.OnPage) share.HasPages = static_cast<bool>(s >> share.Pages >> share.RefPages) || name == "*";
    if (name == "*")
      AFormat = share;
    else
      out[name] = share;
  }
  return out;
}

std::map<std::string, std::string> ReadRefused(const fs::path &APath) {
  std::map<std::string, std::string> out;
  std::ifstream in(APath);
  for (std::string line; std::getline(in, line);)
    if (const size_t tab = line.find('\t'); tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  return out;
}

void CheckFormat(const std::string &AFormat, const std::vector<std::string> &AExtensions) {
  const fs::path refDir = test::DataFile("layout-lines/" + AFormat);
  const fs::path sharesFile = test::DataFile("layout-lines/shares-" + AFormat + ".txt");
  const std::vector<fs::path> files = test::CorpusFiles(AFormat, AExtensions);
  ASSERT_FALSE(files.empty());
  const std::map<std::string, std::string> libreOfficeRefused = ReadRefused(refDir / "refused.txt");
  TShare recordedFormat;
  const std::map<std::string, TShare> recorded = ReadShares(sharesFile, recordedFormat);
  const fs::path dir = test::FreshTestFolder("quorvel-lines-" + AFormat + "-");
  TShare format;
  format.HasPages = true;
  std::map<std::string, TShare> shares;
  std::string fell, rose;
  for (const fs::path &f : files) {
    const std::string name = f.filename().string();
    SCOPED_TRACE(name);
    // Under a name of the folder's format whatever the file's own extension, and no quoting.
    const fs::path in = dir / ("in." + AFormat), pdf = dir / "out.pdf";
    fs::remove(in);
    fs::remove(pdf);
    fs::create_symlink(f, in);
    const TRun run = Run(std::string(QUORVEL_PROGRAM) + " convert " + Quoted(in) + " " + Quoted(pdf));
    const auto refused = Refused().find(name);
    if (run.Status != 0 || !fs::exists(pdf)) {
      if (refused == Refused().end()) ADD_FAILURE() << "not converted (" << run.Status << "): " << run.Output;
      std::printf("%-72s not converted: %s\n", name.c_str(),
                  refused == Refused().end() ? run.Output.c_str() : refused->second.c_str());
      continue;
    }
    EXPECT_TRUE(refused == Refused().end()) << "converts now: take it off the list of refused files";
    const TLines ours = LinesOfPdf(pdf);
    EXPECT_GT(ours.Pages, 0u) << "no page read from our PDF";
    const auto known = KnownOutside().find(name);
    if (known == KnownOutside().end()) {
      EXPECT_TRUE(ours.Outside.empty()) << ours.Outside.size() << " words outside their page, first: "
                                        << (ours.Outside.empty() ? "" : ours.Outside.front());
    } else {
      EXPECT_FALSE(ours.Outside.empty()) << "no word outside its page now: take it off the list (" << known->second
                                         << ")";
    }
    // Kept under a name of its own (as lines.py stores it).
    const fs::path ref =
        refDir /
        ((name == "pandoc-special_punctuation.docx" ? std::string("pandoc-punctuation_marks.docx") : name) + ".txt.gz");
    if (!fs::exists(ref)) {
      const auto why = libreOfficeRefused.find(name);
      if (why == libreOfficeRefused.end())
        ADD_FAILURE() << "no reference: make the references again (lines.py reference)";
      else
        std::printf("%-72s no reference: %s\n", name.c_str(), why->second.c_str());
      continue;
    }
    const TShare s = ShareOf(ParseLines(ReadGzip(ref)), ours);
    shares[name] = s;
    format.Common += s.Common;
    format.Total += s.Total;
    format.OnPage += s.OnPage;
    std::printf("%-72s %5zu of %5zu lines %.3f, on their page %.3f, pages %zu of %zu\n", name.c_str(), s.Common,
                s.Total, s.Value(), s.PageValue(), s.Pages, s.RefPages);
    if (const auto was = recorded.find(name); was != recorded.end() && !std::getenv("QUORVEL_LINES_RECORD")) {
      EXPECT_GE(s.Value(), was->second.Value() - kFileSlack)
          << "its lines moved: " << s.Common << " of " << s.Total << " alike, recorded " << was->second.Common
          << " of " << was->second.Total;
      if (was->second.HasPages) {
        EXPECT_GE(s.PageValue(), was->second.PageValue() - kFileSlack)
            << "its lines left their pages: " << s.OnPage << " of " << s.Total << " on their page, recorded "
            << was->second.OnPage;
        EXPECT_LE(s.PagesApart(), was->second.PagesApart())
            << "its pages moved away from LibreOffice's: " << s.Pages << " against its " << s.RefPages
            << ", recorded " << was->second.Pages;
      }
    }
    if (const auto was = recorded.find(name); was != recorded.end()) {
      // Compared as fractions, exactly: both counts are whole.
      const uint64_t now = uint64_t{s.Common} * was->second.Total, then = uint64_t{was->second.Common} * s.Total;
      char change[160];
      std::snprintf(change, sizeof change, "\n  %s %.3f -> %.3f", name.c_str(), was->second.Value(), s.Value());
      if (now < then) fell += change;
      if (now > then) rose += change;
    }
  }
  fs::remove_all(dir);
  std::printf("%s: %zu of %zu lines of LibreOffice's set alike (%.4f), recorded %.4f; on their page %.4f, recorded "
              "%.4f\n",
              AFormat.c_str(), format.Common, format.Total, format.Value(), recordedFormat.Value(), format.PageValue(),
              recordedFormat.PageValue());
  if (!fell.empty()) std::printf("fell below their recorded share:%s\n", fell.c_str());
  if (!rose.empty()) std::printf("rose above their recorded share:%s\n", rose.c_str());
  ::testing::Test::RecordProperty("lines_alike", std::to_string(format.Common));
  ::testing::Test::RecordProperty("lines", std::to_string(format.Total));
  if (std::getenv("QUORVEL_LINES_RECORD")) {
    std::ofstream out(sharesFile);
    out << "# The lines test's shares (Tests/vcl/test_CorpusLines.cpp), recorded with QUORVEL_LINES_RECORD=1:\n"
           "# a file's lines set alike, its reference's lines, those alike on the page of the same number, and\n"
           "# its pages and the reference's; \"*\" the whole format's.\n";
    out << "* " << format.Common << " " << format.Total << " " << format.OnPage << "\n";
    for (const auto &[name, s] : shares)
      out << name << " " << s.Common << " " << s.Total << " " << s.OnPage << " " << s.Pages << " " << s.RefPages
          << "\n";
    return;
  }
  ASSERT_GT(recordedFormat.Total, 0u) << "no shares recorded in " << sharesFile;
  EXPECT_GE(format.Value(), recordedFormat.Value() - kFloorSlack) << "lines moved:" << fell;
  if (recordedFormat.HasPages) {
    EXPECT_GE(format.PageValue(), recordedFormat.PageValue() - kFloorSlack) << "lines left their pages";
  }
}

void CheckCorpusFormat(const std::string &AFormat, const std::vector<std::string> &AExtensions) {
  KDN_REQUIRE_CORPUS_GATE();
  KDN_REQUIRE_TOOL(HaveLineTools(), "python3, poppler-utils and qpdf");
  CheckFormat(AFormat, AExtensions);
}

TEST(CorpusLinesDocx, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("docx", {".docx", ".docm", ".dotx"});
}
TEST(CorpusLinesOdt, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("odt", {".odt"});
}
TEST(CorpusLinesRtf, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("rtf", {".rtf"});
}
TEST(CorpusLinesDoc, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("doc", {".doc"});
}
TEST(CorpusLinesHtml, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("html", {".html", ".htm", ".db"});
}

}  // namespace
}  // namespace kdn
