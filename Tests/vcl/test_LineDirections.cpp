// Which way a line runs: a line going down to the right and one going up to the right, from VML
// and from DrawingML (flipped or not), end where LibreOffice draws them, in our PDF, our page
// pictures, and LibreOffice's PDFs of our DOCX and RTF saves. The documents and LibreOffice's ends
// come from Tests/data/lines/make_fixtures.py (one line a page, 1 pt wide, at 72 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNPagePictures.h"
#include "rtl/Unicode.h"
#include "vcl/KDNVCL.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {
namespace linedirections {

namespace fs = std::filesystem;

// A line's two ends in points from the page's top left, the left end first.
struct TEnds {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

std::string Text(const TEnds &A) {
  std::ostringstream s;
  s << "(" << A.X1 << "," << A.Y1 << ")-(" << A.X2 << "," << A.Y2 << ")";
  return s.str();
}

double Apart(const TEnds &A, const TEnds &B) {
  return std::max({std::abs(A.X1 - B.X1), std::abs(A.Y1 - B.Y1), std::abs(A.X2 - B.X2), std::abs(A.Y2 - B.Y2)});
}

// The ends of the one line a page shows: its ink's box, on the diagonal the ink runs along (ink by
// the box's top left corner: down to the right). A page without ink gives nothing.
std::vector<TEnds> InkEnds(int AW, int AH, const std::function<bool(int, int)> &ADark) {
  int x0 = AW, y0 = AH, x1 = -1, y1 = -1;
  for (int y = 0; y < AH; ++y)
    for (int x = 0; x < AW; ++x)
      if (ADark(x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
      }
  if (x1 < 0) return {};
  const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
  int topLeft = 0, topRight = 0;
  for (int y = y0; y < cy; ++y)
    for (int x = x0; x < x1; ++x)
      if (ADark(x, y)) ++(x < cx ? topLeft : topRight);
  if (topLeft >= topRight) return {{1.0 * x0, 1.0 * y0, 1.0 * x1, 1.0 * y1}};
  return {{1.0 * x0, 1.0 * y1, 1.0 * x1, 1.0 * y0}};
}

// The line of each page of a PDF, drawn by poppler at 72 dpi.
std::vector<TEnds> PdfEnds(const fs::path &APdf) {
  const fs::path dir = APdf.parent_path() / (APdf.stem().string() + "-pages");
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::CommandOutput("pdftoppm -gray -r 72 '" + APdf.string() + "' '" + (dir / "p").string() + "' 2>&1");
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pgm") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<TEnds> out;
  for (const fs::path &f : files) {
    const std::string bytes = test::ReadFileBytes(f);
    std::istringstream head(bytes);
    std::string magic;
    int w = 0, h = 0, max = 0;
    head >> magic >> w >> h >> max;
    const size_t at = static_cast<size_t>(head.tellg()) + 1;
    if (magic != "P5" || bytes.size() < at + static_cast<size_t>(w) * h) return {};
    const std::vector<TEnds> e = InkEnds(w, h, [&](int x, int y) {
      return static_cast<unsigned char>(bytes[at + static_cast<size_t>(y) * w + x]) < 128;
    });
    out.push_back(e.empty() ? TEnds{-1, -1, -1, -1} : e[0]);
  }
  return out;
}

// The line of each of our page pictures at 72 dpi.
std::vector<TEnds> PictureEnds(TQuorvelVcl &AQ) {
  TKDNPagePictures pictures(AQ.Editor(), 72);
  std::vector<TEnds> out;
  for (Integer i = 0; i < pictures.Count(); ++i) {
    Integer w = 0, h = 0;
    const std::vector<uint32_t> px = pictures.PagePixels(i, w, h);
    const std::vector<TEnds> e = InkEnds(static_cast<int>(w), static_cast<int>(h), [&](int x, int y) {
      const uint32_t p = px[static_cast<size_t>(y) * w + x];
      return 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255) < 128;
    });
    out.push_back(e.empty() ? TEnds{-1, -1, -1, -1} : e[0]);
  }
  return out;
}

// LibreOffice's ends of each fixture's lines, as the fixture script recorded them.
std::map<std::string, std::vector<TEnds>> LibreOfficeEnds() {
  std::map<std::string, std::vector<TEnds>> out;
  std::istringstream lines(test::ReadFileBytes(test::DataFile("lines/ends.txt")));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string file;
    int page = 0;
    TEnds e;
    row >> file >> page >> e.X1 >> e.Y1 >> e.X2 >> e.Y2;
    out[file].push_back(e);
  }
  return out;
}

void ExpectEnds(const std::vector<TEnds> &AGot, const std::vector<TEnds> &AWant, const std::string &AWhat) {
  ASSERT_EQ(AGot.size(), AWant.size()) << AWhat << ": pages";
  for (size_t i = 0; i < AWant.size(); ++i)
    EXPECT_LE(Apart(AGot[i], AWant[i]), 2.0)
        << AWhat << ", page " << i + 1 << ": " << Text(AGot[i]) << ", LibreOffice " << Text(AWant[i]);
}

struct LineDirections : ::testing::TestWithParam<const char *> {
  void SetUp() override { KDNVclStartup(); }
};

TEST_P(LineDirections, LinesEndWhereLibreOfficeDrawsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  const std::string name = GetParam();
  const std::vector<TEnds> want = LibreOfficeEnds().at(name);
  ASSERT_FALSE(want.empty());
  const fs::path dir = test::FreshTestFolder("quorvel-lines-" + name);
  TQuorvelVcl q;
  q.LoadFromFile(UTF8ToString(test::DataFile("lines/" + name).string()));
  ExpectEnds(PictureEnds(q), want, "our page pictures");
  q.SaveToFilePDF(UTF8ToString((dir / "ours.pdf").string()), false, String(), String(), {});
  ExpectEnds(PdfEnds(dir / "ours.pdf"), want, "our PDF");
  q.SaveToFile(UTF8ToString((dir / "saved.docx").string()));
  q.SaveToFile(UTF8ToString((dir / "saved.rtf").string()));
  // Our own reading of both saves.
  for (const char *saved : {"saved.docx", "saved.rtf"}) {
    TQuorvelVcl again;
    again.LoadFromFile(UTF8ToString((dir / saved).string()));
    again.SaveToFilePDF(UTF8ToString((dir / (std::string(saved) + ".pdf")).string()), false, String(), String(), {});
    ExpectEnds(PdfEnds(dir / (std::string(saved) + ".pdf")), want, std::string("our PDF of our ") + saved);
  }
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string cmd =
      "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" + dir.string() +
      "/lo --headless --norestore --convert-to pdf --outdir lo saved.docx >/dev/null 2>&1 && "
      "mv lo/saved.pdf lo/saved-docx.pdf && timeout 300 soffice -env:UserInstallation=file://" +
      dir.string() + "/lo --headless --norestore --convert-to pdf --outdir lo saved.rtf >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ExpectEnds(PdfEnds(dir / "lo" / "saved-docx.pdf"), want, "LibreOffice's PDF of our DOCX save");
  ExpectEnds(PdfEnds(dir / "lo" / "saved.pdf"), want, "LibreOffice's PDF of our RTF save");
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LineDirections, ::testing::Values("vml.docx", "dml.docx"),
                         [](const auto &AInfo) { return std::string(AInfo.param).substr(0, 3); });

}  // namespace linedirections
}  // namespace
}  // namespace kdn
