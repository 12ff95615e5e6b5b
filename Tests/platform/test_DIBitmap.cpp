// Device-independent bitmaps (pixel formats, palettes, conversions) and the JPEG picture.
#include <gtest/gtest.h>

#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

// Every format goes through the same steps: the layout figures, then one white and one black pixel
// read back, then access outside the bitmap.
TEST(DIBitmap, LayoutOfEachFormat) {
  struct Case {
    TPixelFormat format;
    // The stride is in bytes: ten 24-bit pixels take 30, padded to 32. The palette is in entries,
    // two to the power of the bits up to 8 bits, and empty above.
    int bits, stride, palette;
  };
  // 10 pixels a row, padded to whole 32-bit words.
  const Case cases[] = {{pf1bit, 1, 4, 2},    {pf4bit, 4, 8, 16},   {pf8bit, 8, 12, 256}, {pf15bit, 15, 20, 0},
                        {pf16bit, 16, 20, 0}, {pf24bit, 24, 32, 0}, {pf32bit, 32, 40, 0}};
  for (const Case &c : cases) {
    TKDNDIBitmap b(10, 3, c.format);
    EXPECT_EQ(TKDNDIBitmap::BitsPerPixel(c.format), c.bits);
    EXPECT_EQ(b.ScanLineSize(), c.stride) << c.bits;
    EXPECT_EQ(static_cast<int>(b.Palette().size()), c.palette) << c.bits;
    b.SetPixel(9, 2, 0xFFFFFF);
    b.SetPixel(0, 0, 0x000000);
    // The mask keeps the top five bits of each channel, since the 15-bit format cannot give back
    // all eight.
    EXPECT_EQ(b.Pixel(9, 2) & 0xF8F8F8, 0xF8F8F8) << c.bits;
    EXPECT_EQ(b.Pixel(0, 0), 0) << c.bits;
    EXPECT_EQ(b.Pixel(10, 0), 0);  // outside reads as black, writes nothing
    b.SetPixel(-1, 0, 0xFFFFFF);
  }
  EXPECT_THROW(TKDNDIBitmap(10, 10, pfDevice), Exception);
  EXPECT_THROW(TKDNDIBitmap(-1, 10, pf24bit), Exception);
}

TEST(DIBitmap, Conversions) {
  // Nine pixels put pixel 8 in the second byte of a 1-bit row.
  TKDNDIBitmap one(9, 2, pf1bit);
  one.SetPixel(8, 1, 0xFFFFFF);
  one.SetPixelFormat(pf8bit);
  EXPECT_EQ(one.Palette().size(), 256u);
  EXPECT_EQ(one.ScanLine(1)[8], 1);  // indices keep their palette entries
  EXPECT_EQ(one.Pixel(8, 1), 0xFFFFFF);
  one.SetPixelFormat(pf24bit);
  // Byte 24 is where pixel 8 starts at three bytes a pixel.
  EXPECT_EQ(one.ScanLine(1)[24], 0xFF);
  TKDNDIBitmap rgb(2, 1, pf24bit);
  // Colours hold red in the low byte. The 4-bit palette has no 0xF0 red, so the nearest entry,
  // 0xFF, is expected, while the grey has an exact one.
  rgb.SetPixel(0, 0, 0x0000F0);  // nearly pure red
  rgb.SetPixel(1, 0, 0x808080);
  rgb.SetPixelFormat(pf4bit);
  EXPECT_EQ(rgb.Pixel(0, 0), 0x0000FF);
  EXPECT_EQ(rgb.Pixel(1, 0), 0x808080);
  TKDNDIBitmap t(1, 1, pf24bit);
  EXPECT_EQ(t.TransparentMode(), tmAuto);
  t.SetTransparentColor(0x00FF00);
  EXPECT_EQ(t.TransparentMode(), tmFixed);
}

TEST(DIBitmap, FromPlatformBitmapAndJpeg) {
  TKDNBitmapLinux bmp;
  TKDNRasterImage img;
  img.Resize(4, 3);
  img.Pixels[0] = KDNPackPixel(200, 100, 50);
  img.Pixels[1] = KDNPackPixel(200, 100, 50, 128);
  bmp.SetImage(img);
  auto dib = TKDNDIBitmap::FromBitmap(bmp);
  EXPECT_EQ(dib->PixelFormat(), pf32bit);
  EXPECT_EQ(dib->Pixel(0, 0), 200 | (100 << 8) | (50 << 16));
  // Byte 2 of the second pixel is red, after blue and green. At alpha 128 a premultiplied value
  // would be about 100, not 200; the tolerance allows for rounding.
  EXPECT_NEAR(dib->ScanLine(0)[4 + 2], 200, 2);  // colours without premultiplication
  EXPECT_EQ(dib->ScanLine(0)[4 + 3], 128);

  TKDNJpegPicture jpeg;
  jpeg.SetCompressionQuality(500);
  // Out-of-range quality is clamped, here from 500 to 100.
  EXPECT_EQ(jpeg.CompressionQuality(), 100);
  jpeg.SetCompressionQuality(75);
  jpeg.Assign(*dib);
  EXPECT_EQ(jpeg.Width(), 4);
  ASSERT_GT(jpeg.Bytes().size(), 2u);
  EXPECT_EQ(jpeg.Bytes()[0], 0xFF);
  TBytesStream s(jpeg.Bytes());
  TKDNJpegPicture loaded;
  loaded.LoadFromStream(s);
  EXPECT_EQ(loaded.Height(), 3);
  // Loading keeps the stream's bytes as they came; encoding again could change them.
  EXPECT_EQ(loaded.Bytes(), jpeg.Bytes());
  EXPECT_FALSE(loaded.Reencoded().empty());
  TBytesStream bad(TBytes{1, 2, 3});
  EXPECT_THROW(loaded.LoadFromStream(bad), Exception);
  // A failed load must leave the earlier picture in place.
  EXPECT_EQ(loaded.Bytes(), jpeg.Bytes());
}

// A decoded picture becomes a bitmap without a second picture-sized buffer, and a large one lies
// on a 2 MB boundary (where huge pages can back it); small and large blocks both work.
TEST(DIBitmap, ADecodedPictureIsAdoptedWithoutACopy) {
  for (const int side : {40, 3000}) {
    SCOPED_TRACE(side);
    TKDNRasterImage img;
    img.Resize(side, side / 2);
    const bool large = img.Pixels.size() * 4 >= KDNLargePixelBlock;
    EXPECT_EQ(large, side == 3000);
    if (large) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(img.Pixels.data()) % (uintptr_t{2} << 20), 0u);
    }
    for (size_t i = 0; i < img.Pixels.size(); ++i) img.Pixels[i] = KDNPackPixel(uint8_t(i), 7, 9);
    // Taken before the move, so that an equal address afterwards proves the bitmap took over the
    // same block.
    const uint32_t *words = img.Pixels.data();
    TKDNDIBitmap dib = TKDNDIBitmap::Adopt32(img.Width, img.Height, std::move(img.Pixels));
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(dib.ScanLine(0)), words);
    EXPECT_EQ(dib.ScanLineSize(), side * 4);
    // The last pixel's red is its index cut to a byte: 40 by 20 gives 799, which leaves 31.
    EXPECT_EQ(dib.Pixel(side - 1, side / 2 - 1), Integer(uint8_t(size_t(side) * (side / 2) - 1)) | 7 << 8 | 9 << 16);
    TKDNDIBitmap copy = dib;
    // A copy has its own pixels, so writing to it must not show in the bitmap it came from.
    copy.SetPixel(0, 0, 0x0000FF);
    EXPECT_EQ(copy.Pixel(0, 0), 0x0000FF);
    EXPECT_EQ(dib.Pixel(0, 0), 0 | 7 << 8 | 9 << 16);
  }
  // The words must fill the size they claim.
  EXPECT_THROW(TKDNDIBitmap::Adopt32(3, 3, TKDNPixelWords(8)), Exception);
}

}  // namespace
}  // namespace kdn
