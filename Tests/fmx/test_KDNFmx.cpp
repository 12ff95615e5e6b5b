// The FMX platform classes: the factory without a metafile class, the bitmap's padded rows and
// silent loads, the scroll-bar mirror with its fractional page size, and the drawn caret's blink
// on the explicit clock.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "TestSupport.h"
#include "fmx/KDNFMX.h"
#include "fmx/QuorvelFmxStart.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNGDIAbstract.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "system/KDNTimerLinux.h"

namespace kdn {
namespace {

struct FmxTest : ::testing::Test {
  void SetUp() override { QuorvelFmxStart(); }
};

TEST_F(FmxTest, FactoryMakesTheFmxClassesAndRefusesAMetafile) {
  EXPECT_NE(dynamic_cast<TKDNBitmapFmx *>(KDNCreate<TKDNBitmap>().get()), nullptr);
  EXPECT_NE(dynamic_cast<TKDNTimerFmx *>(KDNCreate<TKDNTimer>().get()), nullptr);
  EXPECT_NE(KDNCreate<TKDNGDI>().get(), nullptr);
  const std::string message = test::ThrownMessage([] { KDNCreate<TKDNMetafile>(); });
  EXPECT_NE(message.find("Don't know how to create class "), std::string::npos) << message;
  EXPECT_NE(message.find("TKDNMetafile"), std::string::npos) << message;
  EXPECT_NE(dynamic_cast<TKDNPrinterFmx *>(G_KDNPrinter), nullptr);
}

TEST_F(FmxTest, RowsArePaddedToSixteenBytes) {
  struct Case {
    Integer width, offs;
  } cases[] = {{8, 0}, {9, 12}, {10, 8}, {11, 4}, {12, 0}, {1, 12}};
  for (const Case &c : cases) {
    TKDNBitmapFmx bmp;
    bmp.SetPixSize(c.width, 3);
    EXPECT_EQ(bmp.GetScanlineOffs(), c.offs) << c.width;
    ASSERT_TRUE(bmp.BeginScanlines());
    // The rows really are that far apart, and mapped only while the mapping lasts.
    const auto *r0 = static_cast<uint8_t *>(bmp.GetScanline(0));
    const auto *r1 = static_cast<uint8_t *>(bmp.GetScanline(1));
    EXPECT_EQ(r1 - r0, 4 * c.width + c.offs) << c.width;
    bmp.EndScanlines();
    EXPECT_EQ(bmp.GetScanline(0), nullptr);
  }
}

// Any load failure is silent and keeps the picture; a picture loads whatever type is named.
TEST_F(FmxTest, LoadingKeepsThePictureOnFailure) {
  TKDNBitmapFmx bmp;
  const std::string png = test::ReadFileBytes(test::DataFile("images/bmp24.bmp"));
  TMemoryStream good;
  good.WriteBuffer(png.data(), static_cast<Int64>(png.size()));
  good.SetPosition(0);
  bmp.LoadFromStream(&good, aptJPG);  // the type is not what decides
  ASSERT_GT(bmp.PixWidth(), 0);
  const Integer w = bmp.PixWidth(), h = bmp.PixHeight();
  const uint32_t corner = bmp.BMP()->Pixel(0, 0);
  for (const char *bytes : {"no picture at all", "\x89PNG broken", "\xFF\xD8\xFF broken jpeg"}) {
    TMemoryStream bad;
    bad.WriteBuffer(bytes, static_cast<Int64>(std::strlen(bytes)));
    bad.SetPosition(0);
    EXPECT_NO_THROW(bmp.LoadFromStream(&bad, aptPNG)) << bytes;
    EXPECT_EQ(bmp.PixWidth(), w);
    EXPECT_EQ(bmp.PixHeight(), h);
    EXPECT_EQ(bmp.BMP()->Pixel(0, 0), corner);
  }
  // Saved as PNG whatever the type asked, and read back the same.
  TMemoryStream saved;
  bmp.SaveToStream(&saved, aptBMP);
  ASSERT_GT(saved.Size(), 8);
  EXPECT_EQ(saved.Memory()[1], 'P');
  saved.SetPosition(0);
  TKDNBitmapFmx again;
  again.LoadFromStream(&saved, aptUnknown);
  EXPECT_EQ(again.PixWidth(), w);
  EXPECT_EQ(again.BMP()->Pixel(0, 0), corner);
  auto copy = bmp.CreateSame();
  EXPECT_EQ(copy->PixWidth(), w);
  EXPECT_EQ(dynamic_cast<TKDNBitmapFmx *>(copy.get())->BMP()->Pixel(w - 1, h - 1), bmp.BMP()->Pixel(w - 1, h - 1));
}

// The device draws an FMX bitmap from its padded rows: a picture of odd width comes out unsheared.
TEST_F(FmxTest, TheDeviceDrawsPaddedRowsStraight) {
  TKDNBitmapFmx bmp;
  bmp.SetPixSize(9, 4);
  // A red column at x = 0 in every row; the rest white.
  TFmxBitmapSurface s;
  s.SetSize(9, 4);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 9; ++x) reinterpret_cast<uint32_t *>(s.Scanline(y))[x] = x == 0 ? 0xFFFF0000 : 0xFFFFFFFF;
  bmp.BMP()->Assign(&s);
  auto gdi = KDNCreate<TKDNGDI>();
  gdi->SetSize(40, 40);
  gdi->SetPaintColor(0x00FF00);
  gdi->RectangleF(0, 0, 40, 40);
  gdi->DrawF(10, 14, 9, 4, &bmp);  // (10, 14) is the bottom-left corner
  const auto *px = reinterpret_cast<const uint32_t *>(gdi->GetBitmap());
  for (Integer y = 10; y < 14; ++y) {
    EXPECT_EQ(px[y * 40 + 10] & 0xFFFFFF, 0xFF0000u) << y;
    EXPECT_EQ(px[y * 40 + 11] & 0xFFFFFF, 0xFFFFFFu) << y;
  }
}

TEST_F(FmxTest, ScrollMirrorKeepsItsOwnValuesAndAFractionalPage) {
  TComponent owner(nullptr);
  auto *bar = KDNOwned<TFmxScrollBar>(&owner);
  bar->SetMax(200.6);
  bar->SetValue(10.4);
  bar->SetSmallChange(2.5);
  TKDNScrollBarFmx mirror;
  EXPECT_EQ(mirror.Max(), 100);
  mirror.SetLinked(bar);
  EXPECT_EQ(mirror.Max(), 201);
  EXPECT_EQ(mirror.Position(), 10);
  EXPECT_EQ(mirror.SmallChange(), 2);  // 2.5 rounds to even
  EXPECT_EQ(mirror.LargeChange(), 1);
  mirror.SetPageSize(0.25);
  EXPECT_DOUBLE_EQ(bar->ViewportSize(), 25);
  EXPECT_DOUBLE_EQ(mirror.PageSize(), 0.25);
  // Clamped, one OnChange, the bar follows without calling back.
  int changes = 0;
  mirror.OnChange = [&](TObject *) { ++changes; };
  mirror.SetPosition(500);
  EXPECT_EQ(mirror.Position(), 201);
  EXPECT_DOUBLE_EQ(bar->Value(), 200.6);
  EXPECT_EQ(changes, 1);
  mirror.SetPosition(201);
  EXPECT_EQ(changes, 1);
  // The bar moved by the user: the mirror hears it, rounded.
  bar->SetValue(50.7);
  EXPECT_EQ(mirror.Position(), 51);
  EXPECT_EQ(changes, 2);
  mirror.ClickLarge();
  EXPECT_EQ(mirror.Position(), 52);
  // Min, Max and Position are the mirror's own, not read back from the bar.
  bar->SetMax(20);
  EXPECT_EQ(mirror.Max(), 201);
}

TEST_F(FmxTest, CaretBlinksOnlyWhileVisibleAndEnabled) {
  TComponent owner(nullptr);
  TKDNCaretFMX caret(&owner);
  EXPECT_EQ(caret.Width(), 3);
  EXPECT_DOUBLE_EQ(caret.Height(), 20);
  EXPECT_FALSE(caret.Visible());
  EXPECT_TRUE(caret.Blink());
  EXPECT_FALSE(caret.Enabled());
  int paints = 0;
  caret.OnPaint = [&](TObject *) { ++paints; };
  caret.SetEnabled(true);
  ASSERT_NE(caret.Timer(), nullptr);
  EXPECT_EQ(caret.Timer()->Interval(), 500);
  // Enabled but not visible: the timer runs and nothing paints.
  TKDNTimerLinux::AdvanceAll(2000);
  EXPECT_EQ(paints, 0);
  caret.SetVisible(true);
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(caret.IsVisible());
  TKDNTimerLinux::AdvanceAll(500);
  EXPECT_EQ(paints, 2);
  EXPECT_FALSE(caret.IsVisible());
  TKDNTimerLinux::AdvanceAll(499);
  EXPECT_EQ(paints, 2);
  TKDNTimerLinux::AdvanceAll(1);
  EXPECT_TRUE(caret.IsVisible());
  // Not blinking: shown and still.
  caret.SetBlink(false);
  TKDNTimerLinux::AdvanceAll(1500);
  EXPECT_EQ(paints, 3);
  EXPECT_TRUE(caret.IsVisible());
  caret.SetBlink(true);
  caret.SetEnabled(false);
  EXPECT_EQ(caret.Timer(), nullptr);
  TKDNTimerLinux::AdvanceAll(1500);
  EXPECT_EQ(paints, 3);
  caret.SetCaret(10, 30, 14);
  EXPECT_DOUBLE_EQ(caret.X(), 10);
  EXPECT_DOUBLE_EQ(caret.Y(), 29);
  EXPECT_DOUBLE_EQ(caret.Height(), 12);
}

TEST_F(FmxTest, TimerFiresItsEventOnTheClock) {
  auto timer = KDNCreate<TKDNTimer>();
  int fired = 0;
  timer->OnTimer = [&](TObject *ASender) {
    EXPECT_EQ(ASender, timer.get());
    ++fired;
  };
  timer->SetTimeout(100);
  timer->SetTag(7);
  EXPECT_EQ(timer->Tag(), 7);
  TKDNTimerLinux::AdvanceAll(350);
  EXPECT_EQ(fired, 3);
}

TEST_F(FmxTest, PrinterNewPageGoesToItsEventWhenSet) {
  TKDNPrinterFmx printer;
  TObject sep;
  int calls = 0;
  printer.OnNewPage = [&](TObject *ASender) {
    EXPECT_EQ(ASender, &printer);
    ++calls;
  };
  printer.NewPage(&sep);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(printer.SEP(), &sep);
  EXPECT_EQ(printer.Count(), 0);
  EXPECT_FALSE(printer.Printing());
}

}  // namespace
}  // namespace kdn
