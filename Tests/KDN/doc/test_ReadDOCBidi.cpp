// Right-to-left paragraphs of Word 97-2003 documents: the paragraph's direction mark makes it
// right to left, and its stored alignment is the one seen on the page. Our PDF of such a file
// shows the words of every line in LibreOffice's order and on the same side of the page as
// LibreOffice's PDF of the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocRead.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TDocBuilder;
namespace fs = std::filesystem;

namespace {

// Four paragraphs "שלום abc": left to right, then right to left with no alignment of its own,
// with the left alignment seen on the page, and with the right one.
TDocBuilder Paragraphs() {
  const std::u16string para = u"\u05E9\u05DC\u05D5\u05DD abc\r";
  TDocBuilder b;
  b.Pieces = {{para + para + para + para, false}};
  const int n = static_cast<int>(para.size());
  b.ParaRuns = {{0, n, {}},
                {n, 2 * n, {0x41, 0x24, 1}},                      // sprmPFBiDi
                {2 * n, 3 * n, {0x41, 0x24, 1, 0x03, 0x24, 0}},   // and sprmPJc80 left
                {3 * n, 4 * n, {0x41, 0x24, 1, 0x03, 0x24, 2}}};  // and sprmPJc80 right
  return b;
}

// Each line of a PDF's first page (by its words' common top) as its words from left to right
// and the side of the page its middle stands on: L, C or R.
std::vector<std::string> Lines(const fs::path &APdf) {
  const std::string html = test::CommandOutput("pdftotext -bbox -f 1 -l 1 '" + APdf.string() + "' - 2>/dev/null");
  std::smatch m;
  double width = 0;
  if (std::regex_search(html, m, std::regex("<page width=\"([0-9.]+)\""))) width = std::stod(m[1]);
  struct TLine {
    double Left = 1e9, Right = -1e9;
    std::vector<std::pair<double, std::string>> Words;
  };
  std::map<long, TLine> lines;
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    TLine &l = lines[static_cast<long>(Round(std::stod((*it)[2])))];
    const double x1 = std::stod((*it)[1]), x2 = std::stod((*it)[3]);
    l.Left = std::min(l.Left, x1);
    l.Right = std::max(l.Right, x2);
    l.Words.emplace_back(x1, (*it)[4]);
  }
  std::vector<std::string> out;
  for (auto &[y, l] : lines) {
    std::sort(l.Words.begin(), l.Words.end());
    std::string s;
    for (const auto &w : l.Words) s += w.second + " ";
    const double middle = (l.Left + l.Right) / 2;
    s += middle < 0.4 * width ? "L" : middle > 0.6 * width ? "R" : "C";
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(ReadDOCBidi, TheDirectionMarkMakesAParagraphRightToLeftAndItsAlignmentIsAsSeen) {
  const test::TDocRead read(Paragraphs().Bytes());
  TKDNLogDocEditor &doc = *read.Doc;
  ASSERT_EQ(doc.Paras()->Count(), 4);
  auto rtl = [&](int i) { return doc.Paras()->GetParas(i)->PAPX() && doc.Paras()->GetParas(i)->PAPX()->FRTL; };
  auto align = [&](int i) { return doc.Paras()->GetParas(i)->PAPX()->GetAlignment(); };
  EXPECT_FALSE(rtl(0));
  EXPECT_TRUE(rtl(1));
  EXPECT_TRUE(rtl(2));
  EXPECT_TRUE(rtl(3));
  EXPECT_EQ(align(1), kdptaLeft);   // where the rows start: on the right
  EXPECT_EQ(align(2), kdptaRight);  // seen on the left: the rows' end
  EXPECT_EQ(align(3), kdptaLeft);
}

TEST(ReadDOCBidi, LinesAsInLibreOfficesPdf) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-bidi-");
  const fs::path file = dir / "bidi.doc";
  Paragraphs().WriteTo(file);
  const test::TDocRead read(file);
  const fs::path ours = dir / "ours.pdf";
  KDNExportPDFToFile(read.Doc.get(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
  test::CommandOutput("timeout -k 10 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --convert-to pdf --outdir '" + (dir / "lo").string() + "' '" +
                      file.string() + "' >/dev/null 2>&1");
  std::vector<std::string> want = Lines(dir / "lo" / "bidi.pdf"), got = Lines(ours);
  ASSERT_EQ(want.size(), 4u);
  ASSERT_EQ(got.size(), 4u);
  // A right-to-left paragraph that stores no alignment starts on the right here, as one of a DOCX
  // file does in both; LibreOffice's import of this format puts it on the left. Not compared.
  EXPECT_EQ(got[1].back(), 'R');
  want.erase(want.begin() + 1);
  got.erase(got.begin() + 1);
  for (size_t i = 0; i < want.size(); ++i) std::printf("LibreOffice: %s\n", want[i].c_str());
  for (size_t i = 0; i < got.size(); ++i) std::printf("ours:        %s\n", got[i].c_str());
  EXPECT_EQ(got, want);
  fs::remove_all(dir);
}
