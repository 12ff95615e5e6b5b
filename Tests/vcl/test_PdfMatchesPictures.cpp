// Every output draws the same: our PDF of a document, painted by poppler (pdftoppm), against our
// own page pictures at the same resolution, page by page. Text is painted by two rasterisers with
// their own anti-aliasing and hinting, so pages are compared as ink (darkness) after a blur, tile
// by tile: a tile that is inked on one side and not on the other, or much darker, is a missing
// line, picture or decoration. Skipped where pdftoppm is not installed.
//
// Every file of the shared corpus is compared, one suite a format so that they run side by side;
// each prints its files and the share whose pages match, holds that share by a floor, and lists
// the files that still differ with the cause. A listed file carries its measured difference (pages
// apart, and tiles that differ over all its pages), recorded in Tests/data/pdf-pictures/
// differences-FORMAT.txt, and fails when that grows: a listed file is not free to differ more. After a
// change that makes them differ less, record them again from the build tree (review the diff):
//   QUORVEL_OUTPUTS_RECORD=1 ctest -R '^PdfMatchesPictures'
// In CI the corpus must be there: these suites are its gate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DrawnWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "component/KDNPagePictures.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/KDNVCL.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 48;
// A band of two rows (columns) whose lightest pixel holds this much ink is a line; one whose
// lightest holds less than kNoLine is none (text leaves gaps between its letters); a line drawn on
// one side only also puts this much more ink in its band than the other side's darkest band has.
constexpr double kLine = 0.35;
constexpr double kNoLine = 0.15;
constexpr double kLineInk = 0.4;

// A page as ink: 0 white, 1 black, rows from the top.
struct TInk {
  int W = 0, H = 0;
  std::vector<float> V;
  float At(int x, int y) const { return V[static_cast<size_t>(y) * W + x]; }
};

TInk InkOfPixels(const std::vector<uint32_t> &APixels, int AW, int AH) {
  TInk ink{AW, AH, std::vector<float>(static_cast<size_t>(AW) * AH)};
  for (size_t i = 0; i < ink.V.size(); ++i) {
    const uint32_t p = APixels[i];
    const double grey = 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255);
    ink.V[i] = static_cast<float>(1.0 - grey / 255.0);
  }
  return ink;
}

// A binary PGM file (pdftoppm -gray).
TInk InkOfPgm(const fs::path &APath) {
  TInk ink;
  FILE *f = std::fopen(APath.c_str(), "rb");
  if (!f) return ink;
  int w = 0, h = 0, max = 0;
  if (std::fscanf(f, "P5 %d %d %d", &w, &h, &max) == 3 && std::fgetc(f) != EOF && w > 0 && h > 0 && max == 255) {
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    if (std::fread(grey.data(), 1, grey.size(), f) == grey.size()) {
      ink = {w, h, std::vector<float>(grey.size())};
      for (size_t i = 0; i < grey.size(); ++i) ink.V[i] = 1.0f - grey[i] / 255.0f;
    }
  }
  std::fclose(f);
  return ink;
}

// What a tile of a page holds: its mean ink, read over the tile and a margin around it (so that a
// glyph moved by a pixel or two stays inside); how much of the tile's width (height) the most
// covered band of two rows (columns) inks, searched in the margin too (a line across the tile inks
// all of it whether it falls on one row or is shared by two, thin or thick, where text leaves
// gaps); and the most ink such a band holds.
struct TTile {
  double Mean = 0, Row = 0, Column = 0, RowInk = 0, ColumnInk = 0;
};

constexpr int kTile = 16, kMargin = 2;

std::vector<TTile> Tiles(const TInk &AInk, int AW, int AH, int &ACols, int &ARows, int AMargin = kMargin) {
  ACols = (AW + kTile - 1) / kTile;
  ARows = (AH + kTile - 1) / kTile;
  std::vector<TTile> out(static_cast<size_t>(ACols) * ARows);
  for (int ty = 0; ty < ARows; ++ty)
    for (int tx = 0; tx < ACols; ++tx) {
      const int cx0 = tx * kTile, cx1 = std::min(cx0 + kTile, AW), cy0 = ty * kTile, cy1 = std::min(cy0 + kTile, AH);
      const int x0 = std::max(cx0 - AMargin, 0), x1 = std::min(cx1 + AMargin, AW);
      const int y0 = std::max(cy0 - AMargin, 0), y1 = std::min(cy1 + AMargin, AH);
      TTile &t = out[static_cast<size_t>(ty) * ACols + tx];
      double sum = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += AInk.At(x, y);
      t.Mean = sum / ((x1 - x0) * (y1 - y0));
      for (int y = y0; y + 1 < y1; ++y) {
        double least = 2, ink = 0;
        for (int x = cx0; x < cx1; ++x) {
          const double v = AInk.At(x, y) + AInk.At(x, y + 1);
          least = std::min(least, v);
          ink += v;
        }
        t.Row = std::max(t.Row, least);
        t.RowInk = std::max(t.RowInk, ink / (cx1 - cx0));
      }
      for (int x = x0; x + 1 < x1; ++x) {
        double least = 2, ink = 0;
        for (int y = cy0; y < cy1; ++y) {
          const double v = AInk.At(x, y) + AInk.At(x + 1, y);
          least = std::min(least, v);
          ink += v;
        }
        t.Column = std::max(t.Column, least);
        t.ColumnInk = std::max(t.ColumnInk, ink / (cy1 - cy0));
      }
    }
  return out;
}

// Where two pages differ beyond anti-aliasing: "" when they are alike. A tile differs when its
// mean ink differs by more than a small amount and a good part of the darker side's, or when a line
// crosses it on one side only (a band covered all along on one side, not even most of the way on
// the other); a page with such a tile, or one blank on one side only, differs. ATiles gets the
// number of tiles that differ (every tile of a page of another size or blank on one side).
std::string PageDifference(const TInk &A, const TInk &B, size_t *ATiles = nullptr) {
  size_t ignored = 0;
  size_t &tiles = ATiles ? *ATiles : ignored;
  tiles = 0;
  const auto allTiles = [](const TInk &I) {
    return static_cast<size_t>((I.W + kTile - 1) / kTile) * static_cast<size_t>((I.H + kTile - 1) / kTile);
  };
  if (std::abs(A.W - B.W) > 2 || std::abs(A.H - B.H) > 2) {
    tiles = std::max(allTiles(A), allTiles(B));
    return "sizes " + std::to_string(A.W) + "x" + std::to_string(A.H) + " and " + std::to_string(B.W) + "x" +
           std::to_string(B.H);
  }
  const int w = std::min(A.W, B.W), h = std::min(A.H, B.H);
  int cols = 0, rows = 0;
  const std::vector<TTile> ta = Tiles(A, w, h, cols, rows), tb = Tiles(B, w, h, cols, rows);
  // A line is missing on the other side when that side has none even a pixel further out: the two
  // rasterisers round a line's place to their own grids, and a line one pixel apart must not count
  // as one-sided just because it falls on the edge of the margin.
  const std::vector<TTile> wa = Tiles(A, w, h, cols, rows, kMargin + 1), wb = Tiles(B, w, h, cols, rows, kMargin + 1);
  double inkA = 0, inkB = 0;
  for (size_t t = 0; t < ta.size(); ++t) inkA += ta[t].Mean, inkB += tb[t].Mean;
  // Blank: next to no ink at all, where the other page has some lines' worth.
  if (std::max(inkA, inkB) > 0.3 && std::min(inkA, inkB) < 0.02) {
    tiles = ta.size();
    return inkA > inkB ? "the second page is blank" : "the first page is blank";
  }
  // A line on one side only: covered all along there and not on the other (searched a pixel
  // wider), and far more ink.
  auto oneSided = [](const TTile &AHas, const TTile &AOther) {
    return (AHas.Row >= kLine && AOther.Row < kNoLine && AHas.RowInk - AOther.RowInk > kLineInk) ||
           (AHas.Column >= kLine && AOther.Column < kNoLine && AHas.ColumnInk - AOther.ColumnInk > kLineInk);
  };
  int differing = 0;
  std::string first;
  for (size_t t = 0; t < ta.size(); ++t) {
    const TTile &a = ta[t], &b = tb[t];
    const double d = std::fabs(a.Mean - b.Mean);
    const bool mean = d > 0.08 && d > 0.35 * std::max(a.Mean, b.Mean);
    const bool line = oneSided(a, wb[t]) || oneSided(b, wa[t]);
    if (!mean && !line) continue;
    if (first.empty()) {
      std::ostringstream s;
      s << "tile at " << (t % cols) * kTile << ", " << (t / cols) * kTile << " px: ink " << a.Mean << " against "
        << b.Mean << ", rows " << a.Row << " (" << a.RowInk << ") against " << b.Row << " (" << b.RowInk
        << "), columns " << a.Column << " (" << a.ColumnInk << ") against " << b.Column << " (" << b.ColumnInk << ")";
      first = s.str();
    }
    ++differing;
  }
  tiles = static_cast<size_t>(differing);
  return differing ? std::to_string(differing) + " tiles differ, first " + first : "";
}

struct TPages {
  std::vector<TInk> Pages;
  // The words the painter drew on each page, where they were asked for.
  std::vector<test::TDrawnPage> Words;
};

// The raster device the page pictures draw with, noting the words of the text the painter hands it
// as it draws them: each word's box as the PDF's words are read (0.95 of the size above the
// baseline, 0.35 below, its advances wide), in points, cut to the clip in force; a word the clip
// hides is not drawn.
class TWordsGDI : public TKDNGDIWin {
 public:
  std::vector<test::TDrawnPage> Pages;
  void StartPage(Integer AWidth, Integer AHeight) {
    test::TDrawnPage page;
    page.Width = AWidth * Pt();
    page.Height = AHeight * Pt();
    Pages.push_back(page);
  }
  void SetFont(TKDNFontData *AData) override {
    TKDNGDIWin::SetFont(AData);
    if (AData) FRaise = AData->FSubSuperOffs;
  }
  double SetTextJustificationF(const double ABreakExtra, const Integer ACount) override {
    FBreakExtra = ABreakExtra;
    return TKDNGDIWin::SetTextJustificationF(ABreakExtra, ACount);
  }
  // Text set right (a list's number before its item) or centred ends at, or stands about, its x.
  void SetTextAlign(TXGDIHorizTextAlign AHorz, TXGDIVertTextAlign AVert) override {
    TKDNGDIWin::SetTextAlign(AHorz, AVert);
    FAlign = AHorz == xhtaRight ? 1.0 : AHorz == xhtaCenter ? 0.5 : 0.0;
  }
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override {
    TKDNGDIWin::BeginClip(AX1, AY1, AX2, AY2);
    FClipped = true;
    FClip = {AX1 * Pt(), AY1 * Pt(), AX2 * Pt(), AY2 * Pt(), {}};
  }
  void EndClip() override {
    TKDNGDIWin::EndClip();
    FClipped = false;
  }
  void TextOutF(double AX, double AY, const String &AText) override {
    // Small capitals come back here part by part.
    if (!FSmallCaps && !Pages.empty()) Note(AX + RowCRWidths(), AY, AText);
    TKDNGDIWin::TextOutF(AX, AY, AText);
  }

 private:
  double Pt() { return 72.0 / PixelsPerInchX(); }
  void Note(double AX, double AY, const String &AText) {
    const double size = CurrPixSize() * Pt(), base = AY * Pt() + FRaise;
    AX -=
        FAlign * (TextWidthF(AText) + FBreakExtra * static_cast<double>(std::count(AText.begin(), AText.end(), u' ')));
    size_t at = 0;
    while (at < AText.size()) {
      const size_t start = AText.find_first_not_of(u' ', at);
      if (start == String::npos) break;
      size_t end = AText.find(u' ', start);
      if (end == String::npos) end = AText.size();
      const String word = AText.substr(start, end - start);
      const double x0 = (AX + TextWidthF(AText.substr(0, start)) +
                         FBreakExtra * static_cast<double>(std::count(AText.begin(), AText.begin() + start, u' '))) *
                        Pt();
      test::TDrawnWord w{x0, base - 0.95 * size, x0 + TextWidthF(word) * Pt(), base + 0.35 * size, StringToUTF8(word)};
      if (test::OffThePage(w, Pages.back().Width, Pages.back().Height)) Pages.back().Off.push_back(w);
      if (FClipped) {
        w.X0 = std::max(w.X0, FClip.X0), w.Y0 = std::max(w.Y0, FClip.Y0);
        w.X1 = std::min(w.X1, FClip.X1), w.Y1 = std::min(w.Y1, FClip.Y1);
      }
      if (w.X1 - w.X0 >= 0.5 && w.Y1 - w.Y0 >= 0.5) Pages.back().Words.push_back(w);
      at = end;
    }
  }
  double FRaise = 0, FBreakExtra = 0, FAlign = 0;
  bool FClipped = false;
  test::TDrawnWord FClip;
};

// The pages painted by the device the page pictures paint with, and the words drawn on each.
TPages PicturesAndWordsOf(TQuorvelVcl &AQ, int ADpi = kDpi) {
  TPages out;
  TKDNLogDocEditor *doc = AQ.Editor();
  TWordsGDI gdi;
  gdi.SetZoom(ADpi / 96.0);
  doc->SetDirty(true);
  const Integer count = KDNPaginateForPaint(doc, &gdi);
  for (Integer i = 0; i < count; ++i) {
    Integer w = 0, h = 0;
    KDNPagePixelSize(doc, &gdi, i, w, h);
    gdi.SetSize(w, h);
    gdi.StartPage(w, h);
    KDNPaintPage(doc, &gdi, i);
    const uint32_t *bits = gdi.GetBitmap();
    out.Pages.push_back(InkOfPixels(bits ? std::vector<uint32_t>(bits, bits + static_cast<size_t>(w) * h)
                                         : std::vector<uint32_t>(static_cast<size_t>(w) * h, 0xFFFFFFFF),
                                    w, h));
  }
  out.Words = gdi.Pages;
  doc->SetDirty(true);
  doc->SetRepaint(true);
  return out;
}

TPages PicturesOf(TQuorvelVcl &AQ, int ADpi = kDpi) {
  TPages out;
  TKDNPagePictures pictures(AQ.Editor(), ADpi);
  for (Integer i = 0; i < pictures.Count(); ++i) {
    Integer w = 0, h = 0;
    const std::vector<uint32_t> px = pictures.PagePixels(i, w, h);
    out.Pages.push_back(InkOfPixels(px, w, h));
  }
  return out;
}

TPages PdfPagesOf(TQuorvelVcl &AQ, const fs::path &ADir, int ADpi = kDpi) {
  TPages out;
  const fs::path pdf = ADir / "out.pdf";
  AQ.SaveToFilePDF(UTF8ToString(pdf.string()), false, String(), String(), {});
  for (const auto &e : fs::directory_iterator(ADir))
    if (e.path().extension() == ".pgm") fs::remove(e.path());
  test::CommandOutput("pdftoppm -gray -r " + std::to_string(ADpi) + " '" + pdf.string() + "' '" +
                      (ADir / "page").string() + "' 2>&1");
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(ADir))
    if (e.path().extension() == ".pgm") files.push_back(e.path());
  // pdftoppm pads the page numbers to one width, so names sort in page order.
  std::sort(files.begin(), files.end());
  for (const fs::path &f : files) out.Pages.push_back(InkOfPgm(f));
  return out;
}

// How far the PDF and the pictures of a document part: pages of one and not the other, and the
// tiles that differ over the pages both have.
struct TMeasure {
  size_t PagesApart = 0, Tiles = 0;
  // Words the pictures draw over words and off their page.
  test::TDrawnCounts Drawn;
};

// Where the PDF and the pictures of a loaded document part: "" when every page is alike.
std::string OutputsDiffer(TQuorvelVcl &AQ, const fs::path &ADir, TMeasure *AMeasure = nullptr, int ADpi = kDpi) {
  const TPages pdf = PdfPagesOf(AQ, ADir, ADpi), pictures = PicturesAndWordsOf(AQ, ADpi);
  TMeasure m;
  m.Drawn = test::CountDrawn(pictures.Words);
  std::string first;
  if (pdf.Pages.size() != pictures.Pages.size()) {
    m.PagesApart = pdf.Pages.size() > pictures.Pages.size() ? pdf.Pages.size() - pictures.Pages.size()
                                                            : pictures.Pages.size() - pdf.Pages.size();
    first =
        std::to_string(pdf.Pages.size()) + " PDF pages against " + std::to_string(pictures.Pages.size()) + " pictures";
  }
  for (size_t p = 0; p < std::min(pdf.Pages.size(), pictures.Pages.size()); ++p) {
    size_t tiles = 0;
    if (std::string d = PageDifference(pdf.Pages[p], pictures.Pages[p], &tiles); !d.empty() && first.empty())
      first = "page " + std::to_string(p + 1) + ": " + d;
    m.Tiles += tiles;
  }
  if (AMeasure) *AMeasure = m;
  return first;
}

void LoadRtf(TQuorvelVcl &AQ, const std::string &ARtf) {
  TMemoryStream in;
  in.WriteBuffer(ARtf.data(), static_cast<Integer>(ARtf.size()));
  in.SetPosition(0);
  AQ.LoadFromStream(&in, aftRTF);
}

std::string Hex(const std::vector<uint8_t> &ABytes) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : ABytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// A WMF of no placeable header, 1440 x 720 twips, whose one record stretches a 4 x 2 bitmap of
// dark blue over it.
std::vector<uint8_t> BitmapWmf() {
  std::vector<uint8_t> dib = test::RecordBody({40, 4, 2, 0x00180001, 0, 24, 0, 0, 0, 0});
  for (int px = 0; px < 8; ++px) dib.insert(dib.end(), {0x80, 0x20, 0x10});
  std::vector<uint16_t> r = {0x0B41, 0x0020, 0x00CC, 2, 4, 0, 0, 720, 1440, 0, 0};
  for (size_t i = 0; i < dib.size(); i += 2) r.push_back(static_cast<uint16_t>(dib[i] | (dib[i + 1] << 8)));
  std::vector<uint8_t> wmf = test::WmfOf({{0x0103, 8}, {0x020C, 720, 1440}, r});
  return std::vector<uint8_t>(wmf.begin() + 22, wmf.end());
}

std::string Document(bool AStruck, bool APicture) {
  std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw12240\paperh15840 )";
  for (int i = 0; i < 6; ++i)
    rtf += std::string("\\pard\\fs28 ") + (AStruck ? "\\strike " : "") +
           "Several words of a line that runs across the page\\strike0\\par\n";
  if (APicture) rtf += "\\pard {\\pict\\wmetafile8\\picwgoal2880\\pichgoal1440 " + Hex(BitmapWmf()) + "}\\par\n";
  return rtf + "\\pard The end.\\par}";
}

struct PdfMatchesPicturesTest : ::testing::Test {
  fs::path Dir;
  void SetUp() override {
    KDNVclStartup();
    Dir = test::FreshTestFolder("quorvel-pdf-pictures-");
  }
  void TearDown() override { fs::remove_all(Dir); }
};

// The measure fails a blank page, a missing strike line and a missing picture, and passes a page
// against itself.
TEST_F(PdfMatchesPicturesTest, TheMeasureFailsBlankPagesAndMissingLinesAndPictures) {
  auto page = [](const std::string &ARtf) {
    TQuorvelVcl q;
    LoadRtf(q, ARtf);
    return PicturesOf(q).Pages.at(0);
  };
  const TInk plain = page(Document(false, false)), struck = page(Document(true, false)),
             pictured = page(Document(false, true));
  TInk blank = plain;
  std::fill(blank.V.begin(), blank.V.end(), 0.0f);
  EXPECT_EQ(PageDifference(plain, plain), "");
  EXPECT_NE(PageDifference(plain, blank), "");
  EXPECT_NE(PageDifference(blank, struck), "");
  EXPECT_NE(PageDifference(struck, plain), "");
  EXPECT_NE(PageDifference(pictured, plain), "");
  // The measure a listed file is held by: none for a page against itself, some for a missing line,
  // every tile for a blank page.
  size_t same = 1, line = 0, blankTiles = 0;
  PageDifference(plain, plain, &same);
  PageDifference(struck, plain, &line);
  PageDifference(plain, blank, &blankTiles);
  EXPECT_EQ(same, 0u);
  EXPECT_GT(line, 0u);
  EXPECT_GT(blankTiles, line);
  // A page moved by one pixel is still alike: the two rasterisers place glyphs that differently.
  TInk moved = struck;
  for (int y = moved.H - 1; y > 0; --y)
    for (int x = moved.W - 1; x > 0; --x) moved.V[static_cast<size_t>(y) * moved.W + x] = struck.At(x - 1, y - 1);
  EXPECT_EQ(PageDifference(struck, moved), "");
}

// A rule or border one pixel apart on the two sides is alike wherever it falls against the tiles
// (the two rasterisers round its place to their own grids), and one that is missing is not.
TEST_F(PdfMatchesPicturesTest, TheMeasurePassesALineOnePixelApartAtAnyPlace) {
  auto page = [](int ARow, int AColumn) {
    TInk ink{160, 160, std::vector<float>(160 * 160, 0.0f)};
    for (int i = 8; i < 152; ++i) {
      if (ARow >= 0) ink.V[static_cast<size_t>(ARow) * ink.W + i] = 1.0f;
      if (AColumn >= 0) ink.V[static_cast<size_t>(i) * ink.W + AColumn] = 1.0f;
    }
    return ink;
  };
  // Rows and columns about the edges of the tiles' margins (a tile is 16 pixels, its margin 2).
  for (int at = 44; at <= 52; ++at)
    for (int by : {-1, 1}) {
      EXPECT_EQ(PageDifference(page(at, -1), page(at + by, -1)), "") << "row " << at << " against " << at + by;
      EXPECT_EQ(PageDifference(page(-1, at), page(-1, at + by)), "") << "column " << at << " against " << at + by;
    }
  EXPECT_NE(PageDifference(page(46, -1), page(-1, -1)), "");
  EXPECT_NE(PageDifference(page(-1, -1), page(-1, 46)), "");
  EXPECT_NE(PageDifference(page(46, -1), page(62, -1)), "");
}

// A page picture is as many pixels as its side's inches at the resolution, rounded up, the same way
// across as down: a side of whole inches (or of halves at an even resolution) is whole pixels, as
// the PDF's rasteriser makes it; a Letter page at 150 dpi is 1275 x 1650, not a pixel taller.
TEST_F(PdfMatchesPicturesTest, PagePicturesAreAsManyPixelsAsTheirInches) {
  const struct {
    int Width, Height, Dpi;  // twips, dots per inch
  } cases[] = {{12240, 15840, 150}, {2160, 4320, 150},  {11906, 16838, 150},
               {12472, 9638, 150},  {12240, 15840, 48}, {3000, 3000, 200}};
  const bool poppler = test::HaveCommand("pdftoppm");
  for (const auto &c : cases) {
    TQuorvelVcl q;
    LoadRtf(q, R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw)" + std::to_string(c.Width) + "\\paperh" +
                   std::to_string(c.Height) + R"(\margl360\margr360\margt360\margb360 \pard A line.\par})");
    const std::string name =
        std::to_string(c.Width) + " x " + std::to_string(c.Height) + " twips at " + std::to_string(c.Dpi) + " dpi";
    const TPages pictures = PicturesOf(q, c.Dpi);
    ASSERT_EQ(pictures.Pages.size(), 1u) << name;
    // Whole numbers only: twips times dots over twips an inch, rounded up.
    EXPECT_EQ(pictures.Pages[0].W, (c.Width * c.Dpi + 1439) / 1440) << name;
    EXPECT_EQ(pictures.Pages[0].H, (c.Height * c.Dpi + 1439) / 1440) << name;
    // The PDF's page box holds the fraction of a point (A4) too: its pages are as many pixels.
    if (!poppler) continue;
    const TPages pdf = PdfPagesOf(q, Dir, c.Dpi);
    ASSERT_EQ(pdf.Pages.size(), 1u) << name;
    EXPECT_EQ(pdf.Pages[0].W, pictures.Pages[0].W) << name;
    EXPECT_EQ(pdf.Pages[0].H, pictures.Pages[0].H) << name;
  }
}

// The PDF's page box is the page's size to a hundredth of a point, as pdfinfo reads it: A4 and a
// custom page of 22 x 17 cm (twips of the file over 20). Before, it was rounded to whole points
// (A4 595 x 842), a pixel off the pictures at 150 dpi.
TEST_F(PdfMatchesPicturesTest, ThePdfsPageBoxIsThePagesSize) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo"), "poppler-utils");
  const struct {
    int Width, Height;
    const char *Size;  // as pdfinfo prints it
  } cases[] = {{11906, 16838, "595.3 x 841.9 pts"}, {12472, 9638, "623.6 x 481.9 pts"}};
  for (const auto &c : cases) {
    TQuorvelVcl q;
    LoadRtf(q, R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw)" + std::to_string(c.Width) + "\\paperh" +
                   std::to_string(c.Height) + R"(\margl720\margr720\margt720\margb720 \pard A line.\par})");
    const fs::path pdf = Dir / "size.pdf";
    q.SaveToFilePDF(UTF8ToString(pdf.string()), false, String(), String(), {});
    const std::string info = test::CommandOutput("pdfinfo '" + pdf.string() + "' 2>&1");
    EXPECT_NE(info.find(std::string("Page size:       ") + c.Size), std::string::npos) << c.Size << "\n" << info;
  }
}

// The coloured ink of a page of a PDF drawn by pdftoppm at 72 dpi: the box (points) of the pixels
// whose blue (ABlue) or red stands 40 above the other channels.
std::vector<int> InkBoxOf(const fs::path &APdf, const fs::path &ADir, bool ABlue) {
  for (const auto &e : fs::directory_iterator(ADir))
    if (e.path().extension() == ".ppm") fs::remove(e.path());
  test::CommandOutput("pdftoppm -r 72 -f 1 -l 1 '" + APdf.string() + "' '" + (ADir / "ink").string() + "' 2>&1");
  fs::path page;
  for (const auto &e : fs::directory_iterator(ADir))
    if (e.path().extension() == ".ppm") page = e.path();
  std::ifstream in(page, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
  std::vector<int> box{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char *p = &px[(static_cast<size_t>(y) * w + x) * 3];
      const bool ink = ABlue ? p[2] > p[0] + 40 : p[0] > p[1] + 40;
      if (!ink) continue;
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
  return box;
}

// A text path shows its text stretched over its box, in the PDF as in the pictures, as LibreOffice
// draws it (Tests/data/pdf-pictures/make_wordart.py makes the fixtures: a text path in the body and
// one in a header, each beside a watermark). Before, the PDF and the pictures drew only the shape's
// path, which is not filled: nothing.
TEST_F(PdfMatchesPicturesTest, ATextPathsTextFillsItsBoxInBoth) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  // LibreOffice's PDF drawn at 72 dpi: the text's ink from left to right and top to bottom. Its top
  // holds the place too: a watermark whose wrap names no type was set in the line, pushing the
  // body's text path some 370 pt down the page.
  const struct {
    const char *Name;
    bool Blue;
    int Left, Top, Width, Height;
  } cases[] = {{"wordart_body.docx", true, 132, 95, 299, 60}, {"wordart_header.docx", false, 192, 36, 199, 39}};
  for (const auto &c : cases) {
    TQuorvelVcl q;
    q.LoadFromFile(UTF8ToString(test::DataFile(std::string("pdf-pictures/") + c.Name).string()));
    EXPECT_EQ(OutputsDiffer(q, Dir, nullptr, 72), "") << c.Name;
    const std::vector<int> box = InkBoxOf(Dir / "out.pdf", Dir, c.Blue);
    ASSERT_GE(box[2], box[0]) << c.Name << ": no text drawn";
    EXPECT_NEAR(box[0], c.Left, 4) << c.Name;
    EXPECT_NEAR(box[1], c.Top, 4) << c.Name;
    EXPECT_NEAR(box[2] - box[0], c.Width, 6) << c.Name;
    EXPECT_NEAR(box[3] - box[1], c.Height, 4) << c.Name;
  }
}

// The PDF of a document with a metafile picture holding a bitmap draws it as the pictures do.
TEST_F(PdfMatchesPicturesTest, PdfOfAMetafileBitmapMatchesThePictures) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  TQuorvelVcl q;
  LoadRtf(q, Document(false, true));
  EXPECT_EQ(OutputsDiffer(q, Dir), "");
}

// A DOCX whose footer holds a text box that reaches below the footer's one small paragraph, outlined
// at AStroke (as a file writes it, "0pt" included), and whose body is ABody.
std::string FooterBoxDocx(const std::string &AStroke,
                          const std::string &ABody = "<w:p><w:r><w:t>Body text.</w:t></w:r></w:p>") {
  const std::string w =
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string footer =
      "<w:ftr " + w +
      " xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:p><w:pPr><w:spacing w:line=\"12\" w:lineRule=\"auto\"/>"
      "<w:rPr><w:sz w:val=\"2\"/></w:rPr></w:pPr><w:r><w:pict><v:rect fillcolor=\"#FFFFFF\" strokecolor=\"#000000\" "
      "strokeweight=\"" +
      AStroke +
      "\" style=\"position:absolute;width:60pt;height:40pt;margin-top:0pt;margin-left:200pt\"><v:fill "
      "opacity=\"0f\"/><v:textbox inset=\"0in,0in,0in,0in\"><w:txbxContent><w:p><w:r><w:t>7</w:t></w:r></w:p>"
      "</w:txbxContent></v:textbox></v:rect></w:pict></w:r></w:p></w:ftr>";
  const std::string document = "<w:document " + w + "><w:body>" + ABody +
                               "<w:sectPr><w:footerReference "
                               "w:type=\"default\" r:id=\"rId1\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar "
                               "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
                               "w:footer=\"720\"/></w:sectPr></w:body></w:document>";
  return test::ZipPackage(
      {{"[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/><Override "
        "PartName=\"/word/footer1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>"},
       {"_rels/.rels", "<Relationships xmlns=\"" + rels +
                           "\"><Relationship Id=\"rId1\" "
                           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
       {"word/document.xml", document},
       {"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"" + rels +
            "\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
            "Target=\"footer1.xml\"/></Relationships>"},
       {"word/footer1.xml", footer}});
}

// A text box a footer holds is drawn whole in the pictures as in the PDF, not cut at the footer's
// text, whether its outline is a hairline ("0pt") or of a width.
TEST_F(PdfMatchesPicturesTest, AFootersTextBoxIsDrawnWholeInBoth) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  for (const std::string stroke : {"0pt", "2pt"}) {
    TQuorvelVcl q;
    const std::string docx = FooterBoxDocx(stroke);
    TMemoryStream in;
    in.WriteBuffer(docx.data(), static_cast<Integer>(docx.size()));
    in.SetPosition(0);
    q.LoadFromStream(&in, aftDOCX);
    EXPECT_EQ(OutputsDiffer(q, Dir), "") << stroke;
  }
}

// The lines of a table painted after an object with a thick outline (the footer is painted before
// the body) are as thin in the PDF as in the pictures: the object's line width ends with it.
TEST_F(PdfMatchesPicturesTest, AnObjectsLineWidthEndsWithIt) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  std::string borders;
  for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    borders += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>";
  std::string row = "<w:tr>";
  for (int c = 0; c < 3; ++c) row += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>";
  row += "</w:tr>";
  const std::string table = "<w:tbl><w:tblPr><w:tblBorders>" + borders +
                            "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
                            "w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>" +
                            row + row + row + row + "</w:tbl><w:p/>";
  TQuorvelVcl q;
  const std::string docx = FooterBoxDocx("6pt", table);
  TMemoryStream in;
  in.WriteBuffer(docx.data(), static_cast<Integer>(docx.size()));
  in.SetPosition(0);
  q.LoadFromStream(&in, aftDOCX);
  EXPECT_EQ(OutputsDiffer(q, Dir), "");
}

// The mark of a run whose formatting was changed under revision tracking is the same circle in both.
TEST_F(PdfMatchesPicturesTest, AFormattingRevisionsMarkIsAlike) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  // Runs of a few letters, each changed on its own, so that the marks stand close along the lines.
  std::string body;
  for (int p = 0; p < 6; ++p) {
    body += "<w:p>";
    for (int r = 0; r < 20; ++r)
      body += "<w:r><w:rPr>" + std::string(r % 2 ? "<w:i/>" : "<w:b/>") + "<w:rPrChange w:id=\"" +
              std::to_string(p * 20 + r) +
              "\" w:author=\"a\" w:date=\"2020-01-01T00:00:00Z\"><w:rPr/></w:rPrChange></w:rPr><w:t>ab</w:t></w:r>";
    body += "</w:p>";
  }
  TQuorvelVcl q;
  const std::string docx = FooterBoxDocx("0pt", body);
  TMemoryStream in;
  in.WriteBuffer(docx.data(), static_cast<Integer>(docx.size()));
  in.SetPosition(0);
  q.LoadFromStream(&in, aftDOCX);
  EXPECT_EQ(OutputsDiffer(q, Dir), "");
}

// At 72 dpi a pixel of the pictures is a unit of the PDF, and a page whose only ink is lines is
// inked alike pixel by pixel: a table's thin borders, and an underline thinner than a unit (drawn a
// unit thick on the row above its place in both).
TEST_F(PdfMatchesPicturesTest, ThinLinesCoverTheSamePixelsInBoth) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  const std::string head = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}{\colortbl;\red255\green255\blue255;})"
                           R"(\paperw12240\paperh15840\margl1440)"
                           R"(\margr1440\margt1440\margb1440 )";
  std::string cell;
  for (const char *side : {"t", "l", "b", "r"}) cell += std::string("\\clbrdr") + side + "\\brdrs\\brdrw10";
  std::string row = "\\trowd\\trgaph108\\trleft0";
  for (int c = 1; c <= 3; ++c) row += cell + "\\cellx" + std::to_string(2000 * c + 333 * (c - 1));
  row += "\\pard\\intbl\\cell\\cell\\cell\\row\n";
  std::string nbsp;
  for (int i = 0; i < 40; ++i) nbsp += "\\~";
  const struct {
    const char *Name;
    std::string Rtf;
  } cases[] = {
      {"table borders", head + row + row + row + "\\pard\\par}"},
      // Between two white letters, so that only the line is ink.
      {"underline", head + "\\pard\\fs20 {\\cf1 x}{\\ul " + nbsp + "}{\\cf1 x}\\par}"},
  };
  for (const auto &c : cases) {
    TQuorvelVcl q;
    LoadRtf(q, c.Rtf);
    const TPages pdf = PdfPagesOf(q, Dir, 72), pictures = PicturesOf(q, 72);
    ASSERT_EQ(pdf.Pages.size(), pictures.Pages.size()) << c.Name;
    const TInk &a = pdf.Pages.at(0), &b = pictures.Pages.at(0);
    ASSERT_EQ(a.W, b.W) << c.Name;
    ASSERT_EQ(a.H, b.H) << c.Name;
    double apart = 0, ink = 0;
    int atX = 0, atY = 0;
    for (int y = 0; y < a.H; ++y)
      for (int x = 0; x < a.W; ++x) {
        ink += b.At(x, y);
        if (const double d = std::fabs(a.At(x, y) - b.At(x, y)); d > apart) apart = d, atX = x, atY = y;
      }
    EXPECT_GT(ink, 100) << c.Name << ": no lines drawn";
    EXPECT_LT(apart, 0.3) << c.Name << ": ink " << a.At(atX, atY) << " in the PDF and " << b.At(atX, atY)
                          << " in the pictures at " << atX << ", " << atY;
  }
}

// Text its place cuts is cut in the PDF as in the pictures: the lines a row of exact height has no
// room for, and those that run past the bottom of their text box, are not drawn over the row, box
// or paragraph below (Tests/data/pdf-pictures/make_clipped.py makes the fixtures), at the
// resolution the corpus is compared at and at a finer one.
TEST_F(PdfMatchesPicturesTest, TextItsPlaceCutsIsCutInBoth) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  const bool words = test::HaveCommand("python3") && test::HaveCommand("pdftotext") && test::HaveCommand("qpdf");
  for (const char *name :
       {"exact_row_table.docx", "exact_row_narrow.docx", "textbox_overflow.docx", "textbox_overflow_dml.docx"}) {
    for (int dpi : {kDpi, 72, 96}) {
      TQuorvelVcl q;
      q.LoadFromFile(UTF8ToString(test::DataFile(std::string("pdf-pictures/") + name).string()));
      TMeasure m;
      EXPECT_EQ(OutputsDiffer(q, Dir, &m, dpi), "") << name << " at " << dpi << " dpi";
      // No word is drawn over another in the pictures, nor in the PDF as its words are read.
      EXPECT_EQ(m.Drawn.Overprints, 0u) << name << ": " << m.Drawn.FirstOverprint;
      if (!words || dpi != kDpi) continue;
      const test::TDrawnCounts pdf = test::CountDrawn(test::ReadDrawnWords(
          test::CommandOutput("/usr/bin/python3 '" + test::DataFile("layout-lines/lines.py").string() +
                              "' lines --words '" + (Dir / "out.pdf").string() + "' 2>/dev/null")));
      EXPECT_EQ(pdf.Overprints, 0u) << name << ": " << pdf.FirstOverprint;
    }
  }
}

// The rows of words a PDF's first page draws, top to bottom (a word within 1 pt of the row's last
// word's top stands on its row); APages is the PDF's page count.
std::vector<std::vector<test::TDrawnWord>> RowsOfFirstPage(const fs::path &APdf, size_t &APages) {
  const std::vector<test::TDrawnPage> pages =
      test::ReadDrawnWords(test::CommandOutput("/usr/bin/python3 '" + test::DataFile("layout-lines/lines.py").string() +
                                               "' lines --words '" + APdf.string() + "' 2>/dev/null"));
  APages = pages.size();
  std::vector<std::vector<test::TDrawnWord>> rows;
  if (pages.empty()) return rows;
  for (const test::TDrawnWord &w : pages[0].Words) {
    if (rows.empty() || std::abs(w.Y0 - rows.back().back().Y0) > 1) rows.emplace_back();
    rows.back().push_back(w);
  }
  return rows;
}

// LibreOffice's full justified lines of a Letter page with one-inch margins (pdftotext -bbox): from
// 72.1 to 523.5 pt; its lines set at a right stop end at 523.2 to 523.5.
constexpr double kJustifiedLeft = 72.1, kJustifiedRight = 523.4;

// The rows of words of the PDF of Tests/data/pdf-pictures/AName, after checking that its PDF and
// its pictures are alike at a resolution where a widened blank is a pixel and more, and that it is
// one page (no rows where it is not).
std::vector<std::vector<test::TDrawnWord>> JustifiedRowsOf(const fs::path &ADir, const std::string &AName) {
  TQuorvelVcl q;
  q.LoadFromFile(UTF8ToString(test::DataFile("pdf-pictures/" + AName).string()));
  EXPECT_EQ(OutputsDiffer(q, ADir, nullptr, 96), "") << AName;
  size_t pageCount = 0;
  std::vector<std::vector<test::TDrawnWord>> rows = RowsOfFirstPage(ADir / "out.pdf", pageCount);
  EXPECT_EQ(pageCount, 1u) << AName;
  if (pageCount != 1) rows.clear();
  return rows;
}

// The narrowest and the widest room between two words of a row.
std::pair<double, double> GapsOf(const std::vector<test::TDrawnWord> &ARow) {
  double least = 1e9, most = 0;
  for (size_t k = 1; k < ARow.size(); ++k) {
    least = std::min(least, ARow[k].X0 - ARow[k - 1].X1);
    most = std::max(most, ARow[k].X0 - ARow[k - 1].X1);
  }
  return {least, most};
}

// Every blank of a line is as wide as the others, beside a number as between words, and a justified
// line reaches from margin to margin, as LibreOffice sets them (Tests/data/pdf-pictures/
// make_rtl_digits.py makes the fixtures: right-to-left paragraphs with ASCII and Arabic-Indic
// numbers, in one run and in runs cut where the script changes, justified too, and a justified
// paragraph whose runs end in blanks). Before, the PDF left the blank that ends a run or a
// right-to-left stretch before a number unwidened (a justified line 9 pt short of the right margin,
// a blank beside a number 3.0 pt where the others were 4.1), both outputs moved a justified right-to-
// left line right by a widened blank, and its paragraph's last line stood at the left margin.
TEST_F(PdfMatchesPicturesTest, EveryBlankOfALineIsAlikeAndJustifiedLinesReachBothMargins) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm") && test::HaveCommand("pdftotext") && test::HaveCommand("python3"),
                   "poppler-utils");
  for (const char *name : {"rtl_digits.docx", "rtl_digits.rtf"}) {
    std::vector<std::vector<test::TDrawnWord>> lines = JustifiedRowsOf(Dir, name);
    // Two fonts, each: three texts in one run, in pieces and justified over two lines; a justified
    // paragraph of two lines.
    ASSERT_EQ(lines.size(), 28u) << name;
    size_t full = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::vector<test::TDrawnWord> &line = lines[i];
      std::sort(line.begin(), line.end(), [](const auto &A, const auto &B) { return A.X0 < B.X0; });
      const bool latin = static_cast<unsigned char>(line.front().Text[0]) < 0x80 &&
                         static_cast<unsigned char>(line.back().Text[0]) < 0x80 && line.size() > 1 &&
                         std::isalpha(static_cast<unsigned char>(line[1].Text[0]));
      const std::string where = std::string(name) + ", line " + std::to_string(i + 1);
      const auto [least, most] = GapsOf(line);
      // Places are read to a tenth of a point.
      EXPECT_LE(most - least, 0.25) << where << ": blanks " << least << " to " << most << " pt";
      // A full justified line (more words than any line set at its width) reaches both margins; any
      // other line stands at the side its text starts from.
      if (line.size() >= 12) {
        ++full;
        EXPECT_NEAR(line.front().X0, kJustifiedLeft, 1) << where;
        EXPECT_NEAR(line.back().X1, kJustifiedRight, 1) << where;
      } else if (latin) {
        EXPECT_NEAR(line.front().X0, kJustifiedLeft, 1) << where;
      } else {
        EXPECT_NEAR(line.back().X1, kJustifiedRight, 1) << where;
      }
    }
    EXPECT_EQ(full, 8u) << name;
  }
}

// A justified line stretches its blanks, not its no-break spaces, and ends at the right margin, as
// LibreOffice sets it (Tests/data/pdf-pictures/make_justified_nbsp.py makes the fixtures: a
// paragraph with a no-break space after every third word). Before, the PDF widened the no-break
// spaces too, which the layout had not counted: the line ran 24 pt past the margin.
TEST_F(PdfMatchesPicturesTest, AJustifiedLineLeavesItsNoBreakSpacesAsTheyAre) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm") && test::HaveCommand("pdftotext") && test::HaveCommand("python3"),
                   "poppler-utils");
  for (const char *name : {"justified_nbsp.docx", "justified_nbsp.rtf"}) {
    const std::vector<std::vector<test::TDrawnWord>> lines = JustifiedRowsOf(Dir, name);
    // Two paragraphs of two lines: a full line, then the last one at its own width.
    ASSERT_EQ(lines.size(), 4u) << name;
    for (size_t i = 0; i < lines.size(); i += 2) {
      const std::string where = std::string(name) + ", paragraph " + std::to_string(i / 2 + 1);
      const std::vector<test::TDrawnWord> &full = lines[i], &last = lines[i + 1];
      EXPECT_NEAR(full.front().X0, kJustifiedLeft, 1) << where;
      EXPECT_NEAR(full.back().X1, kJustifiedRight, 1) << where;
      // The last line's gaps are the blank's own width; the full line's narrowest is a no-break
      // space at that width, its widest a stretched blank.
      const double blank = last[1].X0 - last[0].X1;
      const auto [least, most] = GapsOf(full);
      EXPECT_NEAR(least, blank, 0.25) << where;
      EXPECT_GT(most, blank + 1) << where;
    }
  }
}

// Files whose PDF still differs from their pictures, with the cause (seen on both at 60 ppi).
const std::map<std::string, std::string> &KnownDifferences() {
  const std::string word95 = "a Word 6/95 file, which the DOC reader does not read";
  const std::string notRtf = "does not begin as RTF, which the reader refuses";
  const std::string zip = "a damaged ZIP archive that only a repairing reader opens";
  const std::string thinRule =
      "page 1 or 3: a rule thinner than a pixel between two pixel rows (the page's margins are not whole pixels): "
      "the PDF's rasteriser draws it a whole row, the pictures blend it over two";
  static const std::map<std::string, std::string> known = {
      // DOCX
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx", zip},
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx", zip},
      // RTF
      {"rtfpipe-RtfPipe.Tests_Files_rtf2xml_old3_from_web.rtf",
       "page 9: a chart (a metafile picture) has its frame drawn at its pen's width in the pictures and as a hairline "
       "in the PDF, and its axis labels differ"},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf", notRtf},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf", notRtf},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf",
       "its outermost group is never closed, which the reader refuses"},
      // DOC
      {"poi-Bug47286.doc", "page 1: rules of a table are drawn in the PDF and not in the pictures"},
      {"poi-58804.doc",
       "page 1: the empty frames that stand in for pictures, wider than their table cell, are drawn in other places "
       "in the PDF and in the pictures"},
      {"poi-ca.kwsymphony.www_education_School_Concert_Seat_Booking_Form_2011-12.doc",
       "page 1: a centred table's rules, not on whole pixels, stand a pixel apart in the PDF and the pictures (each "
       "rounds a rule's place to its own pixel)"},
      {"poi-Bug51944.doc", word95},
      {"poi-Bug60936.doc", word95},
      {"poi-Word6_sections2.doc", word95},
      // HTML
      {"libffi8-Index.html", thinRule},
      {"python3-python-policy.html",
       "page 12: a heading's underline, 2 pt in the PDF, is one pixel (1.5 pt) in the pictures at this resolution; "
       "each rounds the thickness to its own unit"},
      {"shared-mime-info-x34.html", thinRule},
      {"shared-mime-info-x497.html", thinRule}};
  return known;
}

// A listed file may differ this much more than recorded before it fails: the tiles on a page's
// edge between the two rasterisers.
constexpr double kTileGrowth = 0.1;
constexpr size_t kTileSlack = 4;

// One file a format, so that the suites record side by side.
fs::path DifferencesFile(const std::string &ASub) {
  return test::DataFile("pdf-pictures/differences-" + ASub + ".txt");
}

// name -> measure of a format's differences file.
std::map<std::string, TMeasure> ReadDifferences(const std::string &ASub) {
  std::map<std::string, TMeasure> out;
  std::ifstream in(DifferencesFile(ASub));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    TMeasure m;
    if (s >> name >> m.PagesApart >> m.Tiles) out[name] = m;
  }
  return out;
}

// Writes the measures of one format's listed files into its differences file.
void RecordDifferences(const std::string &ASub, const std::map<std::string, TMeasure> &AMeasures) {
  std::ofstream out(DifferencesFile(ASub));
  out << "# What each file listed as differing measures (Tests/vcl/test_PdfMatchesPictures.cpp), recorded with\n"
         "# QUORVEL_OUTPUTS_RECORD=1: its pages of one output and not the other, and the tiles that differ\n"
         "# over the pages both have.\n";
  for (const auto &[name, m] : AMeasures) out << name << " " << m.PagesApart << " " << m.Tiles << "\n";
}

// One file a format: the words each file's pictures draw over words and off the page, for the files
// that draw any.
fs::path WordsFile(const std::string &ASub) {
  return test::DataFile("pdf-pictures/words-" + ASub + ".txt");
}

std::map<std::string, std::pair<size_t, size_t>> ReadWords(const std::string &ASub) {
  std::map<std::string, std::pair<size_t, size_t>> out;
  std::ifstream in(WordsFile(ASub));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    size_t over = 0, outside = 0;
    if (s >> name >> over >> outside) out[name] = {over, outside};
  }
  return out;
}

void RecordWords(const std::string &ASub, const std::map<std::string, std::pair<size_t, size_t>> &AWords) {
  std::ofstream out(WordsFile(ASub));
  out << "# The words our page pictures draw over words and off their page (Tests/vcl/test_PdfMatchesPictures.cpp),\n"
         "# recorded with QUORVEL_OUTPUTS_RECORD=1: a file's pairs of words drawn over each other and its words\n"
         "# off the page, for each file that draws any (the cause listed in Tests/vcl/DrawnWords.h).\n";
  for (const auto &[name, w] : AWords)
    if (w.first || w.second) out << name << " " << w.first << " " << w.second << "\n";
}

// The files of a corpus folder whose PDF and pictures are compared: every one; the files that
// differ must be those listed above, each by no more than recorded, and at least AFloor files must
// be alike. The words the pictures draw over words and off the page are held too: a file that draws
// any is listed with the cause, and draws no more than recorded.
void CheckCorpus(const fs::path &ADir, const std::string &ASub, TKDNFileType AType, int AFloor) {
  const bool record = std::getenv("QUORVEL_OUTPUTS_RECORD") != nullptr;
  const std::map<std::string, TMeasure> recorded = ReadDifferences(ASub);
  const std::map<std::string, std::pair<size_t, size_t>> recordedWords = ReadWords(ASub);
  std::map<std::string, std::pair<size_t, size_t>> words;
  size_t overprints = 0, outside = 0;
  std::map<std::string, TMeasure> measured;
  std::vector<fs::path> list;
  for (const auto &e : fs::directory_iterator(test::CorpusDir() / ASub))
    if (e.is_regular_file() && e.path().filename() != "README.md") list.push_back(e.path());
  std::sort(list.begin(), list.end());
  int files = 0, alike = 0;
  for (const fs::path &f : list) {
    const std::string name = f.filename().string();
    std::string why;
    TMeasure m;
    bool loaded = false;
    try {
      TQuorvelVcl q;
      TFileStream in(UTF8ToString(f.string()), fmOpenRead);
      q.LoadFromStream(&in, AType);
      loaded = true;
      why = OutputsDiffer(q, ADir, &m);
    } catch (const std::exception &e) {
      why = std::string(loaded ? "not written: " : "not loaded: ") + e.what();
    }
    ++files;
    if (why.empty()) ++alike;
    std::printf("%-70s %s\n", name.c_str(), why.empty() ? "alike" : why.c_str());
    if (loaded) {
      words[name] = {m.Drawn.Overprints, m.Drawn.Outside};
      overprints += m.Drawn.Overprints;
      outside += m.Drawn.Outside;
      if (m.Drawn.Overprints || m.Drawn.Outside) {
        std::printf("%-70s %zu pairs of words drawn over each other (first %s), %zu words off the page (first %s)\n",
                    "", m.Drawn.Overprints, m.Drawn.FirstOverprint.c_str(), m.Drawn.Outside,
                    m.Drawn.FirstOutside.c_str());
        EXPECT_TRUE(test::KnownDrawnOver().count(name))
            << name << ": the pictures draw " << m.Drawn.Overprints << " pairs of words over each other ("
            << m.Drawn.FirstOverprint << ") and " << m.Drawn.Outside << " words off the page (" << m.Drawn.FirstOutside
            << "), and no cause is listed";
      }
      const auto was = recordedWords.find(name);
      const std::pair<size_t, size_t> held = was == recordedWords.end() ? std::pair<size_t, size_t>{0, 0} : was->second;
      if (!record) {
        EXPECT_LE(m.Drawn.Overprints, held.first) << name << ": more words drawn over words in the pictures than "
                                                  << "recorded (" << m.Drawn.FirstOverprint << ")";
        EXPECT_LE(m.Drawn.Outside, held.second)
            << name << ": more words off the page in the pictures than recorded (" << m.Drawn.FirstOutside << ")";
      }
    }
    const auto known = KnownDifferences().find(name);
    if (known == KnownDifferences().end()) {
      EXPECT_EQ(why, "") << name;
      continue;
    }
    EXPECT_NE(why, "") << name << " is alike now: take it off the list (" << known->second << ")";
    // A file not loaded has nothing to measure: it must stay not loaded.
    if (loaded) measured[name] = m;
    if (record) continue;
    const auto was = recorded.find(name);
    if (!loaded) {
      EXPECT_TRUE(was == recorded.end()) << name << " is not loaded now; it was: " << why;
      continue;
    }
    if (was == recorded.end()) {
      ADD_FAILURE() << name << ": no measure recorded (QUORVEL_OUTPUTS_RECORD=1)";
      continue;
    }
    std::printf("%-70s %zu pages apart and %zu tiles, recorded %zu and %zu\n", "", m.PagesApart, m.Tiles,
                was->second.PagesApart, was->second.Tiles);
    EXPECT_LE(m.PagesApart, was->second.PagesApart) << name << " differs on more pages now (" << known->second << ")";
    EXPECT_LE(static_cast<double>(m.Tiles),
              static_cast<double>(was->second.Tiles) * (1 + kTileGrowth) + static_cast<double>(kTileSlack))
        << name << " differs in more tiles now: " << m.Tiles << ", recorded " << was->second.Tiles << " ("
        << known->second << ")";
  }
  if (record) RecordDifferences(ASub, measured);
  if (record) RecordWords(ASub, words);
  std::printf("%s: the pictures draw %zu pairs of words over each other and %zu words off the page\n", ASub.c_str(),
              overprints, outside);
  std::printf("%s: PDF alike with the pictures in %d of %d files (%.3f)\n", ASub.c_str(), alike, files,
              files ? static_cast<double>(alike) / files : 0.0);
  ::testing::Test::RecordProperty("files_alike", std::to_string(alike));
  ::testing::Test::RecordProperty("files", std::to_string(files));
  EXPECT_GE(alike, AFloor);
}

// Recorded on the whole corpus: 288 of 304 files alike (docx 115 of 117, odt 52 of 52, rtf 61 of 65,
// doc 24 of 30, html 36 of 40), after DOC tables took their alignment (a centred table's rules stand a
// pixel apart); 289 after the PDF clipped as the pictures do (a DOC file alike since);
// 288 after HTML pages took centimetre margins (thin rules between pixel
// rows), DOC pictures stood as empty frames and RTF lines took their fallback font's height; 292
// before them; 254 before objects placed on the page were drawn whole in the
// pictures, the PDF's line width ended with an object, its thin underlines stood where the screen's
// do and its revision marks took the screen's circle, and before a line one pixel apart at
// a tile's margin was taken as alike; 256 before ODT notes hung their marks apart (their separator
// line is thin), 246 before shapes were drawn with their own fill and line, their metafiles and
// transparent pictures drawn in the PDF, and the no-break space given its width.
struct PdfMatchesPicturesDocx : PdfMatchesPicturesTest {};
struct PdfMatchesPicturesOdt : PdfMatchesPicturesTest {};
struct PdfMatchesPicturesRtf : PdfMatchesPicturesTest {};
struct PdfMatchesPicturesDoc : PdfMatchesPicturesTest {};
struct PdfMatchesPicturesHtml : PdfMatchesPicturesTest {};

TEST_F(PdfMatchesPicturesDocx, CorpusPdfMatchesThePictures) {
  KDN_REQUIRE_CORPUS_GATE();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  CheckCorpus(Dir, "docx", aftDOCX, 115);
}

TEST_F(PdfMatchesPicturesOdt, CorpusPdfMatchesThePictures) {
  KDN_REQUIRE_CORPUS_GATE();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  CheckCorpus(Dir, "odt", aftODT, 52);
}

TEST_F(PdfMatchesPicturesRtf, CorpusPdfMatchesThePictures) {
  KDN_REQUIRE_CORPUS_GATE();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  CheckCorpus(Dir, "rtf", aftRTF, 61);
}

TEST_F(PdfMatchesPicturesDoc, CorpusPdfMatchesThePictures) {
  KDN_REQUIRE_CORPUS_GATE();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  CheckCorpus(Dir, "doc", aftDOC, 24);
}

TEST_F(PdfMatchesPicturesHtml, CorpusPdfMatchesThePictures) {
  KDN_REQUIRE_CORPUS_GATE();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  CheckCorpus(Dir, "html", aftHTML, 36);
}

}  // namespace
}  // namespace kdn
