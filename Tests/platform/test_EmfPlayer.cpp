// Playing enhanced metafiles onto the raster canvas: recorded pictures are drawn scaled into the
// target box, through the mapping records, with text and bitmaps; a bad file draws nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "gdi/KDNCanvasLinux.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNMetafileLinux.h"

namespace kdn {
namespace {

// A white canvas.
struct Surface {
  TKDNCanvasLinux canvas;
  Surface(int w, int h) {
    EXPECT_TRUE(canvas.SetSurfaceSize(w, h));
    canvas.FillRect(0, 0, w, h, 0xFFFFFF);
  }
  // $RRGGBB of an opaque pixel.
  uint32_t At(int x, int y) {
    return canvas.Pixels()[size_t(y) * (canvas.Stride() / 4) + x] & 0xFFFFFF;
  }
  int Count(int x1, int y1, int x2, int y2, const std::function<bool(uint32_t)> &AWhich) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += AWhich(At(x, y));
    return n;
  }
};

bool Dark(uint32_t c) {
  return (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100;
}

std::unique_ptr<TKDNMetafileLinux> Load(const TBytes &ABytes) {
  auto m = std::make_unique<TKDNMetafileLinux>();
  m->LoadFromBytes(ABytes);
  return m;
}

// A picture of 100 x 50 pixels: a red rectangle, a green triangle and a blue line.
TBytes Shapes() {
  TKDNEmfCanvas e(100, 50);
  e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
  const uint32_t red = e.CreateBrush(KDN_BS_SOLID, 0x0000FF);
  e.SelectObject(red);
  e.Rectangle({10, 10, 40, 30});
  const uint32_t green = e.CreateBrush(KDN_BS_SOLID, 0x00FF00);
  e.SelectObject(green);
  e.Polygon({{60, 5}, {90, 5}, {60, 35}});
  const uint32_t blue = e.CreatePen(KDN_PS_SOLID, 4, 0xFF0000);
  e.SelectObject(blue);
  e.MoveTo(5, 45);
  e.LineTo(95, 45);
  return e.Finish();
}

TEST(EmfPlayer, FiguresAreScaledIntoTheBox) {
  const auto m = Load(Shapes());
  // Twice the size, moved by (20, 10).
  Surface s(260, 130);
  ASSERT_TRUE(m->Play(s.canvas, 20, 10, 200, 100));
  EXPECT_EQ(s.At(20 + 2 * 25, 10 + 2 * 20), 0xFF0000u);  // inside the rectangle
  EXPECT_EQ(s.At(20 + 2 * 12, 10 + 2 * 12), 0xFF0000u);
  EXPECT_EQ(s.At(20 + 2 * 45, 10 + 2 * 20), 0xFFFFFFu);  // right of it
  EXPECT_EQ(s.At(20 + 2 * 8, 10 + 2 * 20), 0xFFFFFFu);   // left of it
  EXPECT_EQ(s.At(20 + 2 * 65, 10 + 2 * 10), 0x00FF00u);  // inside the triangle
  EXPECT_EQ(s.At(20 + 2 * 85, 10 + 2 * 30), 0xFFFFFFu);  // beyond its slanted side
  EXPECT_EQ(s.At(20 + 2 * 50, 10 + 2 * 45), 0x0000FFu);  // on the line, 8 pixels wide here
  EXPECT_EQ(s.At(20 + 2 * 50, 10 + 2 * 45 + 3), 0x0000FFu);
  EXPECT_EQ(s.At(20 + 2 * 50, 10 + 2 * 45 - 6), 0xFFFFFFu);
  // Nothing outside the box.
  EXPECT_EQ(s.Count(0, 0, 260, 10, [](uint32_t c) { return c != 0xFFFFFF; }), 0);
  EXPECT_EQ(s.Count(0, 0, 20, 130, [](uint32_t c) { return c != 0xFFFFFF; }), 0);
}

// Window, viewport and world transform map logical units onto the picture.
TEST(EmfPlayer, MappingRecordsAreFollowed) {
  struct Case {
    const char *name;
    std::function<void(TKDNEmfCanvas &)> map;
    TKDNRectI rect;  // logical; lands on pixels 20..60 x 10..30 of the picture
  } cases[] = {
      {"window and viewport",
       [](TKDNEmfCanvas &e) {
         e.SetMapMode(8);
         e.SetWindowOrg(100, 100);
         e.SetWindowExt(1000, 500);
         e.SetViewportExt(100, 50);
       },
       {300, 200, 700, 400}},
      {"world scale and offset",
       [](TKDNEmfCanvas &e) { e.SetWorldTransform({2, 0, 0, 2, 10, 0}); },
       {5, 5, 25, 15}},
      {"y upwards",
       [](TKDNEmfCanvas &e) {
         e.SetMapMode(8);
         e.SetWindowExt(100, -50);
         e.SetViewportExt(100, 50);
         e.SetViewportOrg(0, 50);
       },
       {20, 40, 60, 20}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TKDNEmfCanvas e(100, 50);
    e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
    e.SelectObject(KDN_STOCK | KDN_BLACK_BRUSH);
    e.SaveDC();
    c.map(e);
    e.Rectangle(c.rect);
    e.RestoreDC();
    // After the restore the mapping is plain again.
    e.Rectangle({90, 40, 95, 45});
    const auto m = Load(e.Finish());
    Surface s(100, 50);
    ASSERT_TRUE(m->Play(s.canvas, 0, 0, 100, 50));
    EXPECT_EQ(s.At(21, 11), 0u);
    EXPECT_EQ(s.At(58, 28), 0u);
    EXPECT_EQ(s.At(18, 20), 0xFFFFFFu);
    EXPECT_EQ(s.At(62, 20), 0xFFFFFFu);
    EXPECT_EQ(s.At(40, 8), 0xFFFFFFu);
    EXPECT_EQ(s.At(40, 32), 0xFFFFFFu);
    EXPECT_EQ(s.At(92, 42), 0u);
  }
}

TEST(EmfPlayer, TextAndBitmapsAreDrawn) {
  TKDNEmfCanvas e(200, 100);
  TKDNLogFont f;
  f.Height = -30;
  f.FaceName = u"Liberation Sans";
  e.SelectObject(e.CreateFont(f));
  e.SetBkMode(1);
  e.SetTextColor(0);
  e.TextOut(10, 10, 0, nullptr, u"HHHH", {});
  // Advances put the second word's letters 30 units apart.
  e.TextOut(10, 60, 0, nullptr, u"II", {30, 30});
  TKDNDIBitmap bmp(2, 2, pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) bmp.SetPixel(x, y, x == 0 ? 0x0000FF : 0xFF0000);
  e.DrawBitmap({150, 60, 190, 90}, bmp);
  const auto m = Load(e.Finish());
  Surface s(200, 100);
  ASSERT_TRUE(m->Play(s.canvas, 0, 0, 200, 100));
  // The capitals stand between the top (10) and the baseline, about 22 pixels lower.
  EXPECT_GT(s.Count(10, 10, 100, 40, Dark), 200);
  EXPECT_EQ(s.Count(0, 0, 200, 10, Dark), 0);
  EXPECT_EQ(s.Count(0, 40, 200, 60, Dark), 0);
  // Two narrow letters with a gap between them at the given advance.
  EXPECT_GT(s.Count(10, 62, 25, 90, Dark), 20);
  EXPECT_GT(s.Count(40, 62, 55, 90, Dark), 20);
  EXPECT_EQ(s.Count(25, 62, 38, 90, Dark), 0);
  // The bitmap's left column is red, its right blue, stretched over 40 x 30.
  EXPECT_EQ(s.At(155, 75), 0xFF0000u);
  EXPECT_EQ(s.At(185, 75), 0x0000FFu);
  EXPECT_EQ(s.At(145, 75), 0xFFFFFFu);
}

// A file cut short, or a record whose size runs past the file, plays nothing; bytes that are not a
// metafile are refused when loaded.
TEST(EmfPlayer, BadFilesDrawNothing) {
  const TBytes good = Shapes();
  TBytes cut(good.begin(), good.begin() + static_cast<long>(good.size() - 10));
  TBytes badSize = good;
  // The first record after the header claims more bytes than there are.
  TKDNEmfReader r(good.data(), good.size());
  const size_t first = r.Header().Size;
  badSize[first + 4] = 0xF0;
  badSize[first + 5] = 0xFF;
  for (const TBytes *b : {&cut, &badSize}) {
    const auto m = Load(*b);
    Surface s(100, 50);
    EXPECT_FALSE(m->Play(s.canvas, 0, 0, 100, 50));
    EXPECT_EQ(s.Count(0, 0, 100, 50, [](uint32_t c) { return c != 0xFFFFFF; }), 0);
  }
  TKDNMetafileLinux none;
  EXPECT_THROW(none.LoadFromBytes(TBytes(good.begin(), good.begin() + 40)), Exception);
  Surface s(10, 10);
  EXPECT_FALSE(none.Play(s.canvas, 0, 0, 10, 10));
}

// Windows metafiles play through the same player; a deleted object's slot is taken by the next.
TEST(EmfPlayer, WindowsMetafilesArePlayed) {
  const TBytes wmf = test::WmfOf({
      {0x02FC, 0, 0x00FF, 0x0000, 0},  // red brush: slot 0
      {0x02FA, 5, 0, 0, 0, 0},         // no pen: slot 1
      {0x012D, 0},
      {0x012D, 1},
      {0x041B, 30, 40, 10, 10},  // rectangle: bottom, right, top, left
      {0x01F0, 0},
      {0x02FC, 0, 0xFF00, 0x0000, 0},  // green brush: slot 0 again
      {0x012D, 0},
      {0x0324, 3, 60, 5, 90, 5, 60, 35},  // triangle
  });
  const auto m = Load(wmf);
  EXPECT_FALSE(m->Enhanced());
  Surface s(200, 100);
  ASSERT_TRUE(m->Play(s.canvas, 0, 0, 200, 100));
  EXPECT_EQ(s.At(2 * 25, 2 * 20), 0xFF0000u);
  EXPECT_EQ(s.At(2 * 45, 2 * 20), 0xFFFFFFu);
  EXPECT_EQ(s.At(2 * 65, 2 * 10), 0x00FF00u);
  EXPECT_EQ(s.At(2 * 85, 2 * 30), 0xFFFFFFu);
  // A record that claims more words than the file has stops the picture: nothing is drawn.
  TBytes bad = wmf;
  bad[22 + 18] = 0xFF;
  const auto b = Load(bad);
  Surface t(200, 100);
  EXPECT_FALSE(b->Play(t.canvas, 0, 0, 200, 100));
  EXPECT_EQ(t.Count(0, 0, 200, 100, [](uint32_t c) { return c != 0xFFFFFF; }), 0);
}

}  // namespace
}  // namespace kdn
