// The raster device with real fonts: measuring against the font files, drawing where measured,
// the smooth-drawing helper, a rendered test page and barcodes read back.
// Decoded texts come as UTF-8 strings.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "KDNGDITestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "foundation/KDNFramework.h"
#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNGDIWin.h"
#include "model/KDNBarcode.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

// Fontconfig keeps a little of its configuration parse unreachable; not ours to free.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace kdn {
namespace {

using test::Ink;
using test::Pixel;

TKDNFontData Font(const char16_t *AName, double ASize, bool ABold = false, bool AItalic = false) {
  TKDNFontData f;
  f.FName = AName;
  f.FSize = ASize;
  f.FBold = ABold;
  f.FItalic = AItalic;
  return f;
}

// A device with a white surface.
struct Device {
  TKDNGDIWin gdi;
  Device(int w, int h) {
    gdi.SetSize(w, h);
    test::White(gdi);
  }
};

// The columns [first, last] holding ink in the rows y1..y2; -1, -1 when none.
std::pair<int, int> InkColumns(TKDNGDIWin &AGDI, int x1, int x2, int y1, int y2, int AThreshold = 40) {
  int first = -1, last = -1;
  for (int x = x1; x <= x2; ++x)
    for (int y = y1; y <= y2; ++y)
      if (Ink(Pixel(AGDI, x, y)) >= AThreshold) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// ---- Measuring against the font files ----

struct FontTable {
  std::string name, file;
  bool bold = false, italic = false;
  int em = 0, winAscent = 0, winDescent = 0, lineGap = 0, ulPos = 0, ulThick = 0;
  std::map<int, int> adv;
};

std::vector<FontTable> ReadFontTables() {
  std::ifstream in(test::DataFile("fonts/metrics.txt"));
  std::vector<FontTable> r;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("font ", 0) == 0) {
      FontTable t;
      std::string spec = line.substr(5, line.find(' ', line.find('|')) - 5);
      std::istringstream rest(line.substr(5 + spec.size()));
      rest >> t.em >> t.winAscent >> t.winDescent >> t.lineGap >> t.ulPos >> t.ulThick;
      std::vector<std::string> parts;
      std::istringstream ps(spec);
      for (std::string p; std::getline(ps, p, '|');) parts.push_back(p);
      t.name = parts[0];
      t.bold = parts[1] == "1";
      t.italic = parts[2] == "1";
      t.file = parts[3];
      r.push_back(t);
    } else if (line.rfind("adv ", 0) == 0 && !r.empty()) {
      int code, adv;
      std::istringstream(line.substr(4)) >> code >> adv;
      r.back().adv[code] = adv;
    }
  }
  return r;
}

TEST(GDIWinFonts, CacheEqualsTheFontFiles) {
  const std::vector<FontTable> tables = ReadFontTables();
  ASSERT_EQ(tables.size(), 3u);
  for (const FontTable &t : tables) {
    TKDNFontFace *face = KDNResolveFont(UTF8ToString(t.name), t.bold, t.italic);
    ASSERT_NE(face, nullptr);
    KDN_REQUIRE_TOOL(face->File.substr(face->File.rfind('/') + 1) == t.file, "the font " << t.file);
    TKDNFontCacheData entry;
    entry.AddFont(nullptr, 96, face, UTF8ToString(t.name));
    EXPECT_EQ(entry.FEmSquare, t.em);
    const double em = t.em;
    for (auto [code, adv] : t.adv) {
      if (code == 0xAD) {
        // A soft hyphen only marks where a word may break: it takes no room within a row.
        EXPECT_EQ(entry.CharWidth(1000, static_cast<Char>(code)), 0) << t.file;
        continue;
      }
      if (code < 256) {
        EXPECT_FLOAT_EQ(entry.FCharWidths[code], static_cast<float>(adv / em)) << t.file << " " << code;
      }
      EXPECT_NEAR(entry.CharWidth(1000, static_cast<Char>(code)), adv / em * 1000, 1e-3) << t.file << " " << code;
    }
    const TKDNTextmetrics &tm = *entry.GetTM();
    EXPECT_DOUBLE_EQ(tm.Height, (t.winAscent + t.winDescent) / em);
    EXPECT_DOUBLE_EQ(tm.LineHeight, (t.winAscent + t.winDescent + t.lineGap) / em);
    // The ascent as the PDF device measures it, so that both break the pages at the same lines.
    EXPECT_DOUBLE_EQ(tm.Ascent, t.winAscent / em);
    EXPECT_DOUBLE_EQ(tm.Descent, t.winDescent / em);
    EXPECT_DOUBLE_EQ(tm.UnderscorePosition, t.ulPos / em);
    EXPECT_DOUBLE_EQ(tm.UnderscoreSize, t.ulThick / em);
    EXPECT_EQ(tm.BreakChar, u' ');
  }
}

TEST(GDIWinFonts, WindowsNamesResolveToMetricCompatibleFaces) {
  struct Case {
    const char16_t *name;
    const char16_t *family;
  } cases[] = {{u"Arial", u"Liberation Sans"},
               {u"times new roman", u"Liberation Serif"},
               {u"Courier New", u"Liberation Mono"},
               {u"Calibri", u"Carlito"},
               {u"Cambria", u"Caladea"},
               {u"No Such Font 123", u"DejaVu Sans"}};
  for (const auto &c : cases) {
    TKDNFontFace *face = KDNResolveFont(c.name, false, false);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(StringToUTF8(face->Family), StringToUTF8(c.family));
  }
  EXPECT_TRUE(KDNResolveFont(u"Arial", true, true)->Bold);
  EXPECT_TRUE(KDNResolveFont(u"Arial", true, true)->Italic);
}

TEST(GDIWinFonts, CacheKeysIgnoreCaseAndSize) {
  Device d(10, 10);
  TKDNFontData f = Font(u"Arial", 10, true, true);
  d.gdi.SetFont(&f);
  TKDNFontCacheData *entry = d.gdi.CurrFont();
  f.FName = u"arial";
  f.FSize = 30;
  d.gdi.SetFont(&f);
  EXPECT_EQ(d.gdi.CurrFont(), entry);
  EXPECT_EQ(d.gdi.FontCache()->Count(), 1);
  f.FBold = false;
  d.gdi.SetFont(&f);
  EXPECT_EQ(d.gdi.FontCache()->Count(), 2);
}

// Once a face is measured, measuring it again at any size asks the font engine nothing.
TEST(GDIWinFonts, RepeatedMeasuringAsksTheEngineNothing) {
  Device d(10, 10);
  const String text = u"Mixed text \u00E9\u0100\u03A9 \u2022 and more";
  TKDNFontData f = Font(u"Calibri", 11, true);
  d.gdi.SetFont(&f);
  const double width = d.gdi.TextWidthF(text);
  const uint64_t calls = KDNFontEngineCalls();
  for (double size : {8.0, 11.0, 30.5}) {
    f.FSize = size;
    d.gdi.SetFont(&f);
    d.gdi.GetTextMetric();
    EXPECT_NEAR(d.gdi.TextWidthF(text), width * size / 11, 1e-9);
  }
  EXPECT_EQ(KDNFontEngineCalls(), calls);
}

// The size is used exactly: 10.5 pt is 14 px at 96 ppi, not 10 or 11 points.
TEST(GDIWinFonts, ExactSizeAndScaledMetrics) {
  Device d(10, 10);
  TKDNFontData f = Font(u"Arial", 10);
  d.gdi.SetFont(&f);
  const double w10 = d.gdi.TextWidthF(u"Hello world");
  f.FSize = 10.5;
  d.gdi.SetFont(&f);
  EXPECT_DOUBLE_EQ(d.gdi.CurrPixSize(), 14.0);
  EXPECT_NEAR(d.gdi.TextWidthF(u"Hello world"), w10 * 1.05, 1e-9);
  // Far above 512 pixels the metrics are still pixels.
  for (double size : {12.0, 400.0, 1600.0}) {
    f.FSize = size;
    d.gdi.SetFont(&f);
    d.gdi.GetTextMetric();
    const double px = size * 96 / 72;
    EXPECT_NEAR(d.gdi.TM().Height, (1854 + 434) / 2048.0 * px, 1e-9) << size;
    EXPECT_NEAR(d.gdi.TM().Descent, 434 / 2048.0 * px, 1e-9) << size;
    EXPECT_GE(d.gdi.TM().UnderscoreSize, 1.0);
  }
  // The zoom multiplies the resolution; SetZoom clamps.
  d.gdi.SetZoom(2);
  EXPECT_EQ(d.gdi.PixelsPerInchX(), 192);
  d.gdi.SetZoom(0.05);
  EXPECT_DOUBLE_EQ(d.gdi.Zoom(), 0.1);
  d.gdi.SetZoom(9);
  EXPECT_DOUBLE_EQ(d.gdi.Zoom(), 8.0);
}

// Characters above 255 are measured from the same cache, in the same units: never -1, and a
// character the face lacks takes the width of the face that draws it.
TEST(GDIWinFonts, CharactersAbove255) {
  Device d(10, 10);
  TKDNFontData f = Font(u"Arial", 12);
  d.gdi.SetFont(&f);
  TKDNFontFace *face = KDNResolveFont(u"Arial", false, false);
  const double px = 16;
  const double amacron = KDNFontGlyphAdvance(face, KDNFontGlyph(face, 0x100)) / 2048.0 * px;
  EXPECT_NEAR(d.gdi.TextWidthF(u"\u0100\u0100A"), 2 * amacron + d.gdi.TextWidthF(u"A"), 1e-9);
  EXPECT_NEAR(d.gdi.CurrFont()->CharWidth(px, 0x100), amacron, 1e-9);
  EXPECT_NEAR(d.gdi.CurrFont()->TextWidth(px, u"\u0100"), amacron, 1e-9);
  // A character outside the face (an arrow it lacks) and one outside the basic plane: positive.
  EXPECT_GT(d.gdi.TextWidthF(u"\u27A2"), 0);
  EXPECT_GT(d.gdi.TextWidthF(u"\U0001D400"), 0);
  EXPECT_NEAR(d.gdi.TextWidthF(u"\U0001D400"), d.gdi.CurrFont()->UCCharWidth(0x1D400) * px, 1e-9);
}

// Symbol-font bullets: the font's own glyph when it exists, else the Unicode character they stand
// for, measured and drawn the same way.
TEST(GDIWinFonts, SymbolBullets) {
  Device d(200, 40);
  struct Case {
    const char16_t *family;
    const char16_t *text;
    char32_t unicode;
  } cases[] = {{u"Symbol", u"\uF0B7", 0x2022},    {u"Symbol", u"\u00B7", 0x2022},    {u"Wingdings", u"\uF0A7", 0x25AA},
               {u"Wingdings", u"\uF0D8", 0x27A2}, {u"Wingdings", u"\uF0FC", 0x2713}, {u"Calibri", u"\uF0B7", 0x2022},
               {u"Wingdings", u"\uF028", 0x260E}, {u"Wingdings", u"(", 0x260E},      {u"Wingdings", u"\uF08C", 0x2776}};
  for (const auto &c : cases) {
    TKDNFontData f = Font(c.family, 12);
    d.gdi.SetFont(&f);
    TKDNFontFace *face = KDNResolveFont(c.family, false, false);
    ASSERT_NE(face, nullptr);
    if (face->Symbol) continue;  // a real symbol font draws its own glyph
    TKDNFontFace *shows = KDNFontGlyph(face, c.unicode) ? face : KDNFontFallback(face, c.unicode);
    const double expected = KDNFontGlyphAdvance(shows, KDNFontGlyph(shows, c.unicode)) /
                            static_cast<double>(shows->EmSquare) * d.gdi.CurrPixSize();
    EXPECT_NEAR(d.gdi.TextWidthF(c.text), expected, 1e-6) << StringToUTF8(c.family);
    test::White(d.gdi);
    d.gdi.SetTextAlign(xhtaLeft, xvtaBaseline);
    d.gdi.TextOutF(10, 30, c.text);
    EXPECT_GE(InkColumns(d.gdi, 0, 199, 0, 39, 64).first, 10) << StringToUTF8(c.family);
  }
  // A plain text font keeps plain codes.
  TKDNFontData f = Font(u"Calibri", 12);
  d.gdi.SetFont(&f);
  EXPECT_EQ(d.gdi.TextWidthF(u"\u00B7"), d.gdi.CurrFont()->CharWidth(16, u'\u00B7'));
}

// 300 characters (more than any fixed advance table) land where they were measured: the last
// glyph of the row stands where it stands alone at the measured width of what precedes it.
TEST(GDIWinText, LongRowIsDrawnWhereMeasured) {
  for (const char16_t *name : {u"Arial", u"DejaVu Sans", u"Times New Roman"}) {
    for (double size : {7.0, 10.5, 13.0}) {
      Device d(4000, 40);
      TKDNFontData f = Font(name, size);
      d.gdi.SetFont(&f);
      d.gdi.SetTextAlign(xhtaLeft, xvtaBaseline);
      String row;
      for (int i = 0; i < 299; ++i) row += static_cast<Char>(u'a' + (i * 7) % 26);
      row += u'|';
      const double lead = d.gdi.TextWidthF(row.substr(0, 299));
      ASSERT_LT(lead, 3900);
      d.gdi.TextOutF(10, 30, row);
      // The bar is the rightmost ink of the row.
      const auto inRow = InkColumns(d.gdi, 0, 3999, 0, 39);
      test::White(d.gdi);
      d.gdi.TextOutF(10 + lead, 30, u"|");
      const auto alone = InkColumns(d.gdi, 0, 3999, 0, 39);
      ASSERT_GE(alone.first, 0) << StringToUTF8(name) << " " << size << " " << lead;
      EXPECT_NEAR(inRow.second, alone.second, 1) << StringToUTF8(name) << " " << size;
    }
  }
}

// Small capitals: the capital at full height, the lower-case letters as capitals four fifths as
// high, and the text drawn as wide as it was measured (before: the whole text was shrunk).
TEST(GDIWinText, SmallCapitalsKeepTheCapitalsFullSize) {
  Device d(400, 60);
  TKDNFontData f = Font(u"Liberation Sans", 30);
  f.FSmallCaps = true;
  d.gdi.SetFont(&f);
  d.gdi.SetTextAlign(xhtaLeft, xvtaBaseline);
  const double width = d.gdi.TextWidthF(u"Hh");
  d.gdi.TextOutF(10, 50, u"Hh|");
  const auto inRow = InkColumns(d.gdi, 0, 399, 0, 59);
  // The height of the ink in a stretch of columns.
  auto inkHeight = [&](int x1, int x2) {
    int top = -1, bottom = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = x1; x <= x2; ++x)
        if (Ink(Pixel(d.gdi, x, y)) >= 40) {
          if (top < 0) top = y;
          bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
  };
  TKDNFontData plain = Font(u"Liberation Sans", 30);
  d.gdi.SetFont(&plain);
  const double capital = d.gdi.TextWidthF(u"H");
  const int big = inkHeight(10, 10 + static_cast<int>(capital) - 2);
  const int small = inkHeight(static_cast<int>(10 + capital) + 1, static_cast<int>(10 + width) - 2);
  EXPECT_NEAR(small, big * 0.8, 1.5) << big;
  EXPECT_NEAR(width, capital * 1.8, 0.01);
  // The bar after them stands where it stands alone at the measured width.
  test::White(d.gdi);
  d.gdi.TextOutF(10 + width, 50, u"|");
  EXPECT_NEAR(inRow.second, InkColumns(d.gdi, 0, 399, 0, 59).second, 1);
}

// Every glyph stands at the rounded running sum: three advances of 3.4 px give 0, 3 and 7, and
// the text ends at 10; spaces get the break extra, which is handed back.
TEST(GDIWinText, GlyphsAtTheRoundedRunningSum) {
  TKDNFontCacheData entry;
  TKDNFontFace *face = KDNResolveFont(u"Arial", false, false);
  entry.AddFont(nullptr, 96, face, u"Arial");
  const double px = 3.4 / entry.FCharWidths[u'l'];
  std::vector<TKDNGlyphItem> glyphs;
  double handed = -1;
  EXPECT_DOUBLE_EQ(entry.PlaceGlyphs(px, u"lll", glyphs, handed), 10);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].X, 0);
  EXPECT_EQ(glyphs[1].X, 3);
  EXPECT_EQ(glyphs[2].X, 7);
  EXPECT_EQ(handed, 0);
  entry.FBrkCharExtra = 3.0;
  const double plain = entry.TextWidth(px, u"l l l");
  EXPECT_DOUBLE_EQ(entry.PlaceGlyphs(px, u"l l l", glyphs, handed), static_cast<double>(Round(plain + 6)));
  EXPECT_DOUBLE_EQ(handed, 6);
  entry.FBrkCharExtra = -2;
  entry.PlaceGlyphs(px, u"l l l", glyphs, handed);
  EXPECT_DOUBLE_EQ(handed, 0);
}

// Text is drawn in the order it is read: a right-to-left word from its last letter, brackets of
// right-to-left text mirrored, numbers and Latin words left to right inside it, and Arabic letters
// in their joined forms. The glyphs expected are the font's own for the characters as shown from
// left to right (for Arabic the presentation form of each letter in its place). Measuring agrees
// with drawing, and ordering alone changes no width.
TEST(GDIWinText, RightToLeftGlyphOrderAndJoinedForms) {
  TKDNFontCacheData entry;
  TKDNFontFace *face = KDNResolveFont(u"DejaVu Sans", false, false);
  ASSERT_NE(face, nullptr);
  entry.AddFont(nullptr, 96, face, u"DejaVu Sans");
  const double px = 16;
  struct Case {
    const char16_t *text;
    bool rtl;  // the text reads right to left as a whole
    std::u32string shown;
    bool sameWidth;  // ordering only: the width of the characters one by one
  };
  const Case cases[] = {
      {u"\u05E9\u05DC\u05D5\u05DD", false, U"\u05DD\u05D5\u05DC\u05E9", true},
      {u"A \u05D0\u05D1 B", false, U"A \u05D1\u05D0 B", true},
      {u"\u05D0\u05D1 12", true, U"12 \u05D1\u05D0", true},
      {u"ab \u05D0", true, U"\u05D0 ab", true},
      {u"(\u05D0)", true, U"(\u05D0)", true},
      {u"\u0628\u0628\u0628", false, U"\uFE90\uFE92\uFE91", false},
      {u"\u0628\u0628 1", true, U"1 \uFE90\uFE91", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.text));
    std::vector<TKDNGlyphItem> glyphs;
    double handed = 0;
    const double drawn = entry.PlaceGlyphs(px, c.text, glyphs, handed, c.rtl);
    ASSERT_EQ(glyphs.size(), c.shown.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].Face, face) << i;
      EXPECT_EQ(glyphs[i].Glyph, KDNFontGlyph(face, c.shown[i])) << i;
      if (i > 0) {
        EXPECT_GT(glyphs[i].X, glyphs[i - 1].X) << i;
      }
    }
    const double measured = entry.TextWidth(px, c.text);
    EXPECT_NEAR(drawn, measured, 1);
    if (c.sameWidth) {
      double sum = 0;
      for (char16_t ch : std::u16string_view(c.text)) sum += entry.CharWidth(px, ch);
      EXPECT_NEAR(measured, sum, 1e-9);
    }
  }
}

// Justification widens every space of the drawn text by the break extra and moves later text of
// the row; the measured width leaves it out; BeginRow cancels it.
TEST(GDIWinText, JustificationMovesLaterText) {
  Device d(400, 40);
  TKDNFontData f = Font(u"Arial", 12);
  d.gdi.SetFont(&f);
  d.gdi.SetTextAlign(xhtaLeft, xvtaBaseline);
  const double w = d.gdi.TextWidthF(u"a b c");
  EXPECT_DOUBLE_EQ(d.gdi.SetTextJustificationF(3.0, 2), 3.0);
  EXPECT_DOUBLE_EQ(d.gdi.TextWidthF(u"a b c"), w);
  d.gdi.TextOutF(10, 30, u"a b c");
  EXPECT_DOUBLE_EQ(d.gdi.RowCRWidths(), 6.0);
  d.gdi.SetTextJustificationF(0, 0);
  d.gdi.TextOutF(100, 30, u"|");
  EXPECT_NEAR(InkColumns(d.gdi, 95, 399, 0, 39).first, 106 + 1, 2);
  d.gdi.BeginRow();
  EXPECT_DOUBLE_EQ(d.gdi.RowCRWidths(), 0.0);
}

// ---- The smooth-drawing helper ----

TEST(GDIWinPlus, BrightenRectLevels) {
  struct Case {
    double level;
    uint32_t pixel;  // over transparent black
  } cases[] = {{0, 0xFF000000}, {0.25, 0x80000000}, {0.5, 0x00000000}, {0.75, 0x80808080},
               {1, 0xFFFFFFFF}, {-3, 0xFF000000},   {7, 0xFFFFFFFF}};
  for (const auto &c : cases) {
    TKDNGDIWin gdi;
    gdi.SetSize(20, 20);
    gdi.GDIP()->BrightenRect(c.level, 2, 2, 12, 12);
    EXPECT_EQ(Pixel(gdi, 5, 5), c.pixel) << c.level;
    EXPECT_EQ(Pixel(gdi, 15, 15), 0u) << c.level;
  }
}

// Smooth text (labels, text along shapes) shows right-to-left words from the right: in "של"
// (shin, lamed) and "با" (beh, alef) the tall second letter, the only ink in the word's top
// quarter, stands on the left.
TEST(GDIWinPlus, SmoothTextReadsRightToLeft) {
  for (const char16_t *text : {u"\u05E9\u05DC", u"\u0628\u0627"}) {
    SCOPED_TRACE(StringToUTF8(text));
    Device d(200, 100);
    TKDNFontData f = Font(u"DejaVu Sans", 36);
    d.gdi.GDIP()->SetFont(&f);
    d.gdi.GDIP()->TextOut(text, 20, 10);
    int left = 200, right = -1, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (Ink(Pixel(d.gdi, x, y)) > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left) << "no ink";
    double sum = 0;
    int count = 0;
    for (int y = top; y <= top + (bottom - top) / 4; ++y)
      for (int x = left; x <= right; ++x)
        if (Ink(Pixel(d.gdi, x, y)) > 128) {
          sum += x;
          ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(sum / count, (left + right) / 2.0);
  }
}

TEST(GDIWinPlus, AlphaCircles) {
  struct Case {
    double alpha;
    uint32_t centre;
  } cases[] = {{0.5, 0x80800000}, {-1, 0}, {2, 0xFFFF0000}};
  for (const auto &c : cases) {
    TKDNGDIWin gdi;
    gdi.SetSize(30, 30);
    // The square 10..16: (X, Y) is its corner, the third value its side.
    gdi.CircleAlpha(10, 10, 6, c.alpha, 0xFF0000);
    EXPECT_EQ(Pixel(gdi, 13, 13), c.centre) << c.alpha;
    EXPECT_EQ(Pixel(gdi, 9, 13), 0u);
    EXPECT_EQ(Pixel(gdi, 17, 13), 0u);
  }
}

TEST(GDIWinPlus, Grips) {
  TKDNGDIWin gdi;
  gdi.SetSize(200, 100);
  TKDNGraphicGrip grip;
  grip.Style = aggsSmallSquare;
  grip.Hit = aghSE;
  grip.OrigX = 60;
  grip.OrigY = 20;
  gdi.DrawGrip(40, 30, &grip);
  // The 6 x 6 square from (94, 44), filled, not outlined.
  EXPECT_EQ(Pixel(gdi, 94, 44), 0xFF668AB0u);
  EXPECT_EQ(Pixel(gdi, 99, 49), 0xFF668AB0u);
  EXPECT_EQ(Pixel(gdi, 100, 50), 0u);
  EXPECT_EQ(Pixel(gdi, 93, 44), 0u);
  // A square grip: 8 x 8 about the point, light blue inside a grey outline.
  grip.Style = aggsSquare;
  grip.OrigX = 20;
  grip.OrigY = 20;
  gdi.DrawGrip(0, 0, &grip);
  EXPECT_EQ(Pixel(gdi, 20, 20), 0xFFA6CAF0u);
  EXPECT_EQ(Pixel(gdi, 16, 20) & 0xFFFFFF, 0x7F7F7Fu);
  EXPECT_DOUBLE_EQ(gdi.GDIP()->Pen().Width, 1);
}

struct ShapeFixture {
  TKDNShapeTypes types;
  TKDNShapeType *type;
  std::unique_ptr<TKDNGraphicShape> shape;
  explicit ShapeFixture(const char16_t *APath) {
    type = types.Add(nullptr);
    type->SetCoordSize(u"100,100");
    type->Path()->SetAsString(APath);
    shape = std::make_unique<TKDNGraphicShape>(type);
    shape->FWidth = 75;  // 100 px
    shape->FHeight = 75;
    shape->FFillColor = 0x0000FF;
    shape->FStrokeColor = 0xFF0000;
    shape->FStrokeWeight = 1.5;  // 2 px
  }
};

TEST(GDIWinPlus, ShapePathsWithAndWithoutEnd) {
  struct Case {
    const char16_t *path;
    uint32_t inside;  // at (70, 70) of the shape
    bool stroked;     // red at the left edge
  } cases[] = {
      {u"m0,0l100,0,100,100,0,100xe", 0xFF0000FF, true},
      {u"m0,0l100,0,100,100,0,100x", 0, false},              // no end: nothing
      {u"m0,0nfl100,0,100,100,0,100xe", 0, true},            // no fill before the end: stroked only
      {u"m0,0nsl100,0,100,100,0,100xe", 0xFF0000FF, false},  // no stroke
      {u"m0,0l100,0,100,100,0,100xem0,0l50,0,50,50xe", 0xFF0000FF, true},
  };
  for (const auto &c : cases) {
    ShapeFixture f(c.path);
    TKDNGDIWin gdi;
    gdi.SetSize(200, 200);
    gdi.DrawShape(50, 50, 1, 1, f.shape.get(), false);
    EXPECT_EQ(Pixel(gdi, 120, 120), c.inside) << StringToUTF8(c.path);
    EXPECT_EQ((Pixel(gdi, 50, 100) & 0xFFFFFF) == 0xFF0000, c.stroked) << StringToUTF8(c.path);
    // The pen is plain again afterwards.
    EXPECT_TRUE(gdi.GDIP()->Pen().Compound.empty());
    EXPECT_EQ(gdi.GDIP()->Pen().Color, 0xFF000000u);
  }
}

// A relative move ("t") and a quadratic curve ("qb") continue the path instead of ending it.
TEST(GDIWinPlus, RelativeMoveAndQuadraticCurve) {
  ShapeFixture f(u"m0,0l40,0,40,40,0,40xt60,0r40,0,0,40,-40,0xe");
  TKDNGDIWin gdi;
  gdi.SetSize(200, 200);
  gdi.DrawShape(0, 0, 1, 1, f.shape.get(), false);
  EXPECT_EQ(Pixel(gdi, 20, 20), 0xFF0000FFu);
  EXPECT_EQ(Pixel(gdi, 80, 20), 0xFF0000FFu);  // the square after the move
  EXPECT_EQ(Pixel(gdi, 50, 20), 0u);           // the move draws nothing
  ShapeFixture q(u"m0,100qb50,0,100,100xe");
  TKDNGDIWin gdi2;
  gdi2.SetSize(200, 200);
  gdi2.DrawShape(0, 0, 1, 1, q.shape.get(), false);
  EXPECT_EQ(Pixel(gdi2, 50, 90), 0xFF0000FFu);  // under the arch
  EXPECT_EQ(Pixel(gdi2, 50, 20), 0u);           // above its top (y = 50)
}

TEST(GDIWinPlus, CompoundPenDrawsStripes) {
  ShapeFixture f(u"m0,50l100,50e");
  f.shape->FStrokeWeight = 9;  // 12 px
  f.shape->FLineStyle = agclsDouble;
  TKDNGDIWin gdi;
  gdi.SetSize(200, 200);
  gdi.DrawShape(0, 0, 1, 1, f.shape.get(), false);
  // Two stripes of 4 px, a gap of 4 px between them about the line at y = 50.
  EXPECT_EQ(Pixel(gdi, 50, 45) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(gdi, 50, 50), 0u);
  EXPECT_EQ(Pixel(gdi, 50, 54) & 0xFFFFFF, 0xFF0000u);
}

// ---- Device operations ----

TEST(GDIWinDevice, SurfaceAndPrinting) {
  TKDNGDIWin gdi;
  EXPECT_FALSE(gdi.Ready());
  gdi.SetSize(50, 40);
  EXPECT_TRUE(gdi.Ready());
  uint32_t *pixels = gdi.GetBitmap();
  gdi.SetSize(50, 40);
  EXPECT_EQ(gdi.GetBitmap(), pixels);
  gdi.SetPaintColor(0x112233);
  gdi.RectangleF(2, 3, 5, 6);  // inclusive corners
  EXPECT_EQ(Pixel(gdi, 2, 3), 0xFF112233u);
  EXPECT_EQ(Pixel(gdi, 5, 6), 0xFF112233u);
  EXPECT_EQ(Pixel(gdi, 6, 6), 0u);
  gdi.SetOpacity(0x40);
  EXPECT_EQ(Pixel(gdi, 20, 20), 0x40000000u);
  // Printing draws on the printer's page and ignores SetSize.
  cairo_surface_t *page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t *cr = cairo_create(page);
  gdi.FPrinterPPI = 300;
  gdi.BeginPrint(cr);
  EXPECT_TRUE(gdi.Printing());
  EXPECT_EQ(gdi.PixelsPerInchX(), 300);
  gdi.SetSize(10, 10);
  EXPECT_EQ(gdi.Width(), 50);
  gdi.SetPaintColor(0xFF0000);
  gdi.RectangleF(0, 0, 9, 9);
  gdi.EndPrint();
  EXPECT_EQ(gdi.PixelsPerInchX(), 96);
  cairo_surface_flush(page);
  EXPECT_EQ(reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(page))[0], 0xFFFF0000u);
  EXPECT_EQ(Pixel(gdi, 0, 0), 0x40000000u);
  cairo_destroy(cr);
  cairo_surface_destroy(page);
}

// An object that is not filled or not stroked leaves its inside or its outline alone.
TEST(GDIWinDevice, UnfilledAndUnstrokedObjects) {
  for (TKDNGraphicType type : {agtRectangle, agtEllipse, agtRoundRect}) {
    std::unique_ptr<TKDNGraphicRotate> obj;
    if (type == agtRectangle) obj = std::make_unique<TKDNGraphicRectangle>();
    if (type == agtEllipse) obj = std::make_unique<TKDNGraphicEllipse>();
    if (type == agtRoundRect) obj = std::make_unique<TKDNGraphicRoundRect>();
    obj->FWidth = 60;
    obj->FHeight = 60;
    obj->FFillColor = 0x00FF00;
    obj->FStrokeColor = 0xFF0000;
    obj->FStrokeWeight = 3;
    obj->FFilled = false;
    Device d(100, 100);
    d.gdi.DrawF(0, 0, obj.get());
    EXPECT_EQ(Pixel(d.gdi, 40, 40), 0xFFFFFFFFu) << int(type);
    obj->FFilled = true;
    obj->FStroked = false;
    test::White(d.gdi);
    d.gdi.DrawF(0, 0, obj.get());
    EXPECT_EQ(Pixel(d.gdi, 40, 40), 0xFF00FF00u) << int(type);
    EXPECT_EQ(Pixel(d.gdi, 40, 1) & 0xFF0000, 0u) << int(type);  // no red outline on the top edge
  }
}

TEST(GDIWinDevice, XorInvertsAndRestores) {
  Device d(20, 20);
  d.gdi.SetPaintColor(0x00FF00);
  d.gdi.RectangleF(0, 0, 9, 9);
  d.gdi.SetXorMode(true);
  d.gdi.RectangleF(5, 5, 14, 14);
  EXPECT_EQ(Pixel(d.gdi, 7, 7), 0xFFFF00FFu);
  EXPECT_EQ(Pixel(d.gdi, 12, 12), 0xFF000000u);
  d.gdi.RectangleF(5, 5, 14, 14);
  EXPECT_EQ(Pixel(d.gdi, 7, 7), 0xFF00FF00u);
  EXPECT_EQ(Pixel(d.gdi, 12, 12), 0xFFFFFFFFu);
}

TEST(GDIWinDevice, DegenerateDashesAndTinyZoomEnd) {
  Device d(100, 100);
  d.gdi.SetZoom(0.1);
  d.gdi.SetPenDotted(true);
  d.gdi.SetPenWidthF(0);
  d.gdi.LineF(0, 0, 99, 99);
  d.gdi.LineHorizStyled(0, 90, 10, 0, {});
  d.gdi.LineHorizStyled(0, 90, 20, 1, {0, 0});
  d.gdi.LineHorizWave(0, 90, 30, 0);
  ShapeFixture f(u"m0,0l100,0e");
  f.shape->FLineDashStyle = agldsDashDot;
  f.shape->FStrokeWeight = 0;
  d.gdi.DrawShape(0, 0, 1, 1, f.shape.get(), false);
  EXPECT_GT(Ink(Pixel(d.gdi, 50, 20)), 100);
}

// A rotated picture turns; a rounded rectangle with the same angle stays upright.
TEST(GDIWinDevice, RotationFollowsSmoothDrawingOnly) {
  TKDNPictures pictures;
  std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  TBytesStream stream(TBytes(png.begin(), png.end()));
  TKDNGraphicPicture picture(pictures.AddPicture(&stream));
  picture.FWidth = 60;  // 80 x 20 px
  picture.FHeight = 15;
  picture.FCalcPosLeft = 30;  // 40 px
  picture.FCalcPosTop = 45;   // 60 px
  picture.FFilled = false;
  picture.FStroked = false;
  TKDNGraphicRoundRect rect;
  rect.FWidth = 60;
  rect.FHeight = 15;
  rect.FCalcPosLeft = 30;
  rect.FCalcPosTop = 45;
  rect.FFillColor = 0x00FF00;
  for (TKDNGraphicRotate *obj : {static_cast<TKDNGraphicRotate *>(&picture), static_cast<TKDNGraphicRotate *>(&rect)}) {
    obj->FAngle = std::numbers::pi / 2;
    Device d(160, 160);
    d.gdi.DrawF(0, 0, obj);
    const bool rotated = obj == &picture;
    // Upright it spans x 40..119 at y 70; turned a quarter it spans y 30..109 at x 80.
    EXPECT_EQ(Ink(Pixel(d.gdi, 45, 70)) > 20, !rotated);
    EXPECT_EQ(Pixel(d.gdi, 80, 35) != 0xFFFFFFFFu, rotated);
  }
}

// Vector pictures show as a frame of their size; a picture marked unsupported as a crossed box.
TEST(GDIWinDevice, MetafilePicturesDrawAFrame) {
  // A picture without a store belongs to the object that shows it.
  auto *meta = std::make_unique<TKDNGraphicMetafile>(nullptr).release();
  meta->SetOrigType(aptEMF);
  TKDNGraphicPicture picture(meta);
  picture.FWidth = 60;
  picture.FHeight = 30;
  picture.FFilled = false;
  picture.FStroked = false;
  Device d(120, 80);
  d.gdi.DrawF(10, 10, &picture);
  EXPECT_GT(Ink(Pixel(d.gdi, 10, 30)), 40);  // left edge
  EXPECT_GT(Ink(Pixel(d.gdi, 50, 49)), 40);  // bottom edge
  EXPECT_EQ(Pixel(d.gdi, 50, 30), 0xFFFFFFFFu);
  meta->SetUnsupported(true);
  d.gdi.DrawF(10, 10, &picture);
  EXPECT_GT(Ink(Pixel(d.gdi, 50, 30)), 40);  // on the diagonal
  // Raster picture types are not drawn as metafiles.
  TKDNGraphicMetafile notMeta(nullptr);
  notMeta.SetOrigType(aptPNG);
  Device e(120, 80);
  e.gdi.DrawPict(0, 0, 60, 30, &notMeta);
  EXPECT_EQ(Pixel(e.gdi, 0, 15), 0xFFFFFFFFu);
}

// A picture object showing an EMF of the store, as a page paints it, plays the stored bytes into
// the object's box.
TEST(GDIWinDevice, MetafilePicturesArePlayed) {
  TKDNEmfCanvas e(60, 30);
  e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
  e.SelectObject(e.CreateBrush(KDN_BS_SOLID, 0x0000FF));
  e.Rectangle({30, 0, 60, 30});
  const TBytes emf = e.Finish();
  TKDNPictures pictures;
  TBytesStream stream(emf);
  TKDNPicture *meta = pictures.AddPicture(&stream);
  ASSERT_NE(meta, nullptr);
  ASSERT_EQ(meta->OrigType(), aptEMF);
  TKDNGraphicPicture picture(meta);
  picture.FWidth = 60;
  picture.FHeight = 30;
  // 80 x 40 pixels from (10, 10): the right half is red, the left half empty and unframed.
  Device d(120, 80);
  d.gdi.DrawF(10, 10, &picture);
  EXPECT_EQ(Pixel(d.gdi, 70, 30), 0xFFFF0000u);
  EXPECT_EQ(Pixel(d.gdi, 88, 48), 0xFFFF0000u);
  EXPECT_EQ(Pixel(d.gdi, 30, 30), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(d.gdi, 10, 30), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(d.gdi, 95, 30), 0xFFFFFFFFu);
}

// A bitmap is stretched into the box whose bottom-left corner is (X, Y); labels are black boxes
// placed by their style.
TEST(GDIWinDevice, BitmapsAndLabels) {
  TKDNPictures pictures;
  std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  TBytesStream stream(TBytes(png.begin(), png.end()));
  auto *pict = static_cast<TKDNPictureBMP *>(pictures.AddPicture(&stream));
  Device d(200, 120);
  d.gdi.DrawF(10, 50, 40, 20, pict->Bitmap());
  EXPECT_NE(Pixel(d.gdi, 12, 32), 0xFFFFFFFFu);
  EXPECT_NE(Pixel(d.gdi, 48, 48), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(d.gdi, 12, 52), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(d.gdi, 12, 28), 0xFFFFFFFFu);
  d.gdi.TextLabel(u"12.5 cm", 120, 60, atlsHorizBottom);
  EXPECT_EQ(Pixel(d.gdi, 120, 58), 0xFFFFFFFFu);  // above the point: nothing
  int dark = 0;
  for (int x = 100; x < 140; ++x) dark += Ink(Pixel(d.gdi, x, 70)) > 200;
  EXPECT_GT(dark, 10);  // a black box below it, with white text
}

TEST(GDIWinDevice, GeometryHelpers) {
  EXPECT_EQ(TKDNGDIWin::GetQuadrant(5, 9, 5, 5), 0);
  EXPECT_EQ(TKDNGDIWin::GetQuadrant(5, 5, 5, 5), 1);
  EXPECT_EQ(TKDNGDIWin::GetQuadrant(6, 5, 5, 5), 2);
  EXPECT_EQ(TKDNGDIWin::GetQuadrant(6, 6, 5, 5), 3);
  // Each quarter of a circle of radius 30 about (50, 50) inks only its own corner of the box.
  for (Integer q = 0; q < 4; ++q) {
    Device d(100, 100);
    d.gdi.SetPenColor(0);
    d.gdi.MoveToF(q == 0 ? 50 : q == 1 ? 20 : q == 2 ? 50 : 80, q == 0 ? 20 : q == 1 ? 50 : q == 2 ? 80 : 50);
    d.gdi.QuarterArc(50, 50, 30, 30, q);
    const int diag = 21;  // 30 / sqrt(2) from the centre
    const bool left = q == 0 || q == 1, upper = q == 0 || q == 3;
    const int x = left ? 50 - diag : 50 + diag, y = upper ? 50 - diag : 50 + diag;
    EXPECT_GT(std::max({Ink(Pixel(d.gdi, x, y)), Ink(Pixel(d.gdi, x + (left ? 1 : -1), y)),
                        Ink(Pixel(d.gdi, x, y + (upper ? 1 : -1)))}),
              100)
        << q;
    EXPECT_EQ(Ink(Pixel(d.gdi, left ? 50 + diag : 50 - diag, upper ? 50 + diag : 50 - diag)), 0) << q;
  }
  // A quarter ellipse from (10, 10) to (40, 30) with its centre below the start.
  Device d(60, 60);
  d.gdi.MoveToF(10, 10);
  d.gdi.QuarterArc(10, 10, 40, 30, true);
  EXPECT_EQ(Ink(Pixel(d.gdi, 10, 30)), 0);
  EXPECT_GT(Ink(Pixel(d.gdi, 39, 29)) + Ink(Pixel(d.gdi, 40, 30)) + Ink(Pixel(d.gdi, 39, 30)), 100);
}

TEST(GDIWinDevice, ClassFactoryGivesTheRasterDevice) {
  std::unique_ptr<TKDNGDI> gdi = KDNCreateGDI();
  EXPECT_NE(dynamic_cast<TKDNGDIWin *>(gdi.get()), nullptr);
  EXPECT_NE(dynamic_cast<TKDNGDIWin *>(KDNCreate<TKDNGDI>().get()), nullptr);
}

// ---- Barcodes read back ----

std::string ReadBack(TKDNGDIWin &AGDI, ZXing::BarcodeFormat AFormat) {
  std::vector<uint8_t> lum(static_cast<size_t>(AGDI.Width() * AGDI.Height()));
  for (int y = 0; y < AGDI.Height(); ++y)
    for (int x = 0; x < AGDI.Width(); ++x)
      lum[static_cast<size_t>(y * AGDI.Width() + x)] = static_cast<uint8_t>(255 - Ink(Pixel(AGDI, x, y)));
  ZXing::DecodeHints hints;
  hints.setFormats(AFormat);
  ZXing::Result r = ZXing::ReadBarcode({lum.data(), AGDI.Width(), AGDI.Height(), ZXing::ImageFormat::Lum}, hints);
  if (!r.isValid()) return "(none)";
  return r.text();
}

TEST(GDIWinBarcodes, RenderedCodesDecode) {
  struct Case {
    TKDNBarcodeType type;
    const char16_t *text;
    ZXing::BarcodeFormat format;
    const char *expected;
    double width, height;  // points
  } cases[] = {
      {abctEAN13, u"590123412345", ZXing::BarcodeFormat::EAN13, "5901234123457", 150, 75},
      {abct128B, u"Quorvel 128", ZXing::BarcodeFormat::Code128, "Quorvel 128", 200, 60},
      {abctQR, u"https://example.org/quorvel?q=1", ZXing::BarcodeFormat::QRCode, "https://example.org/quorvel?q=1", 120,
       120},
  };
  for (const auto &c : cases) {
    Device d(360, 220);
    TKDNGraphicBarcode code(nullptr, c.type);
    code.FText = c.text;
    code.FWidth = c.width;
    code.FHeight = c.height;
    code.FCalcPosLeft = 15;
    code.FCalcPosTop = 15;
    d.gdi.DrawF(0, 0, &code);
    EXPECT_EQ(ReadBack(d.gdi, c.format), c.expected) << c.expected;
    EXPECT_DOUBLE_EQ(code.FPixAbsX, 20);
  }
}

// ---- A rendered test page ----

void RenderTestPage(TKDNGDIWin &AGDI, TKDNPictures &APictures, TKDNShapeTypes &ATypes) {
  test::White(AGDI);
  AGDI.SetTextAlign(xhtaLeft, xvtaBaseline);
  struct Line {
    const char16_t *name;
    double size;
    bool bold, italic;
    Cardinal color;
    const char16_t *text;
  } lines[] = {
      {u"Arial", 12, false, false, 0x000000, u"Arial 12: The quick brown fox jumps over the lazy dog."},
      {u"Times New Roman", 16, true, false, 0x1F3F9F, u"Times New Roman 16 bold \u00E9\u00E8\u00FC \u20AC"},
      {u"Courier New", 10, false, false, 0x000000, u"Courier New 10: int main() { return 0; }"},
      {u"Calibri", 14, false, true, 0x9F1F1F, u"Calibri 14 italic \u0100\u0101 \u03A9\u03C9"},
      {u"Cambria", 11, false, false, 0x000000, u"Cambria 11 \u2022 bullet \uF0B7"},
      {u"Wingdings", 11, false, false, 0x006000, u"\uF0FC \uF0D8 \uF0A7 \uF06C"},
  };
  double y = 24;
  for (const auto &l : lines) {
    TKDNFontData f = Font(l.name, l.size, l.bold, l.italic);
    f.FColor = l.color;
    AGDI.SetFont(&f);
    AGDI.GetTextMetric();
    AGDI.TextOutF(12, y, l.text);
    y += AGDI.TM().LineHeight + 4;
  }
  // Lines: plain, thick, dashed across two pieces, wavy, dotted.
  AGDI.SetPenWidth(1);
  AGDI.SetPaintColor(0x000000);
  AGDI.LineHoriz(12, 300, 170, 1);
  AGDI.SetPaintColor(0x008000);
  AGDI.LineHoriz(12, 300, 176, 3);
  AGDI.SetPaintColor(0x0000C0);
  AGDI.Reset();
  AGDI.LineHorizStyled(12, 150, 186, 2, {8, 4, 2, 4});
  AGDI.LineHorizStyled(150, 300, 186, 2, {8, 4, 2, 4});
  AGDI.SetPaintColor(0xC00000);
  AGDI.LineHorizWave(12, 300, 194, 4);
  AGDI.SetPenDotted(true);
  AGDI.SetPenColor(0x000000);
  AGDI.LineF(12, 208, 300, 208);
  AGDI.SetPenDotted(false);
  AGDI.LineF(12, 216, 300, 240);
  // Shapes: rectangle, ellipse, alpha circles, a triangle and a curved shape with a double line.
  AGDI.SetPenColor(0x000000);
  AGDI.SetBrushColor(0xFFE080);
  AGDI.RectangleF(320, 160, 380, 210);
  AGDI.SetBrushColor(0x80C0FF);
  AGDI.EllipseF(390, 160, 470, 210);
  AGDI.CircleAlpha(480, 160, 50, 0.5, 0xFF0000);
  AGDI.CircleAlpha(505, 170, 50, 0.5, 0x0000FF);
  TKDNShapeType *tri = ATypes.Add(nullptr);
  tri->SetCoordSize(u"21600,21600");
  tri->Path()->SetAsString(u"m10800,l21600,21600,,21600xe");
  TKDNGraphicShape triangle(tri);
  triangle.FWidth = 45;
  triangle.FHeight = 45;
  triangle.FFillColor = 0x60C060;
  triangle.FStrokeColor = 0x204020;
  triangle.FStrokeWeight = 1.5;
  triangle.FCalcPosLeft = 240;
  triangle.FCalcPosTop = 165;
  AGDI.DrawF(0, 0, &triangle);
  TKDNShapeType *wave = ATypes.Add(nullptr);
  wave->SetCoordSize(u"100,100");
  wave->Path()->SetAsString(u"m0,50qb25,0,50,50,75,100,100,50nfe");
  TKDNGraphicShape curve(wave);
  curve.FWidth = 90;
  curve.FHeight = 30;
  curve.FStrokeColor = 0x800080;
  curve.FStrokeWeight = 3;
  curve.FLineStyle = agclsDouble;
  curve.FCalcPosLeft = 300;
  curve.FCalcPosTop = 175;
  AGDI.DrawF(0, 0, &curve);
  // A picture, framed, and an EAN-13 barcode.
  std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  TBytesStream stream(TBytes(png.begin(), png.end()));
  TKDNPicture *pict = APictures.AddPicture(&stream);
  TKDNGraphicPicture picture(pict);
  picture.FWidth = 60;
  picture.FHeight = 30;
  picture.FCalcPosLeft = 12;
  picture.FCalcPosTop = 190;
  picture.FFilled = false;
  AGDI.DrawF(0, 0, &picture);
  TKDNGraphicBarcode barcode(nullptr, abctEAN13);
  barcode.FText = u"590123412345";
  barcode.FWidth = 200;
  barcode.FHeight = 60;
  barcode.FCalcPosLeft = 90;
  barcode.FCalcPosTop = 185;
  barcode.FStroked = false;
  AGDI.DrawF(0, 0, &barcode);
}

TEST(GDIWinRender, TestPageMatchesGolden) {
  // The golden page was drawn with the fonts the setup installs.
  for (auto [name, family] :
       {std::pair{u"Arial", u"Liberation Sans"}, std::pair{u"Calibri", u"Carlito"}, std::pair{u"Cambria", u"Caladea"}})
    KDN_REQUIRE_TOOL(KDNResolveFont(name, false, false)->Family == family, "the fonts of scripts/setup");
  TKDNGDIWin gdi;
  gdi.SetSize(600, 340);
  TKDNPictures pictures;
  TKDNShapeTypes types;
  RenderTestPage(gdi, pictures, types);
  const std::string golden = test::DataFile("render/testpage.png").string();
  if (std::getenv("QUORVEL_UPDATE_GOLDEN")) {
    ASSERT_TRUE(test::SavePng(gdi, golden));
    GTEST_SKIP() << "golden written: " << golden;
  }
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> owner(
      cairo_image_surface_create_from_png(golden.c_str()), cairo_surface_destroy);
  cairo_surface_t *ref = owner.get();
  ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << golden;
  ASSERT_EQ(cairo_image_surface_get_width(ref), 600);
  ASSERT_EQ(cairo_image_surface_get_height(ref), 340);
  const auto *data = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(ref));
  const int stride = cairo_image_surface_get_stride(ref) / 4;
  // Anti-aliasing may differ slightly between library versions: a pixel counts as different only
  // when its darkness moved by more than 64, and a few such pixels are allowed.
  int different = 0;
  for (int y = 0; y < 340; ++y)
    for (int x = 0; x < 600; ++x)
      if (std::abs(Ink(data[y * stride + x]) - Ink(Pixel(gdi, x, y))) > 64) ++different;
  if (different > 600 * 340 / 200) test::SavePng(gdi, "/tmp/quorvel-testpage-actual.png");
  EXPECT_LE(different, 600 * 340 / 200) << "see /tmp/quorvel-testpage-actual.png";
}

}  // namespace
}  // namespace kdn
