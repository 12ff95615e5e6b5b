// Device-independent bitmaps and the JPEG picture.
#include "gdi/KDNDIBitmap.h"

#include <cstring>

#include "foundation/KDNFramework.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

// The sixteen colours of 4-bit pictures.
constexpr uint8_t kVga16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Gives a new bitmap the palette of its depth: 2, 16 or 256 entries, or an empty list for formats
// that store colours directly.
std::vector<TKDNPaletteEntry> StandardPalette(TPixelFormat AFormat) {
  std::vector<TKDNPaletteEntry> p;
  // Takes red, green, blue but stores blue first, because the entry's fields begin with Blue.
  auto add = [&p](int r, int g, int b) {
    p.push_back({static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0});
  };
  if (AFormat == pf1bit) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (AFormat == pf4bit) {
    for (const auto &c : kVga16) add(c[0], c[1], c[2]);
  } else if (AFormat == pf8bit) {
    for (const auto &c : kVga16) add(c[0], c[1], c[2]);
    // A 6 x 6 x 6 colour cube, then grey steps.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    // The 16 fixed colours and the 216 of the cube leave 24 places. The greys fill them from 8 up
    // to 23 * 6 + 8 = 146, so that every byte value is a valid index.
    for (int i = 0; p.size() < 256; ++i) add(i * 6 + 8, i * 6 + 8, i * 6 + 8);
  }
  return p;
}

}  // namespace

// Returns 0 for a format without a pixel layout, which the constructor turns into an exception.
// pf15bit reports 15 although its pixels take two bytes; Allocate makes up the difference.
int TKDNDIBitmap::BitsPerPixel(TPixelFormat AFormat) {
  switch (AFormat) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
      return 15;
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    default:
      return 0;
  }
}

TKDNDIBitmap::TKDNDIBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat)
    : FWidth(AWidth), FHeight(AHeight), FPixelFormat(APixelFormat) {
  // Zero sides are accepted and give an empty bitmap. The product is formed in 64 bits so that it
  // cannot overflow before it is compared with the limit.
  if (AWidth < 0 || AHeight < 0 || AWidth > KDNMaxImageSide || AHeight > KDNMaxImageSide ||
      int64_t(AWidth) * AHeight > KDNMaxImagePixels)
    throw Exception(u"Invalid bitmap size");
  if (BitsPerPixel(APixelFormat) == 0) throw Exception(u"Invalid pixel format");
  Allocate();
  FPalette = StandardPalette(APixelFormat);
}

// Sets the stride from width and format and clears the pixels to zero. Rows are rounded up to
// whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes
// with one of padding.
void TKDNDIBitmap::Allocate() {
  int bits = BitsPerPixel(FPixelFormat);
  if (bits == 15) bits = 16;
  FStride = static_cast<Integer>(((int64_t(FWidth) * bits + 31) / 32) * 4);
  // FPixels counts words, not bytes, hence the division by 4.
  FPixels.assign(static_cast<size_t>(FStride) / 4 * FHeight, 0);
}

TKDNDIBitmap TKDNDIBitmap::Adopt32(Integer AWidth, Integer AHeight, TKDNPixelWords &&APixels) {
  // The word count must match exactly, since ScanLine computes row addresses from the stride
  // without checking. Negative sides are refused first, before the casts to size_t could turn them
  // into huge values.
  if (AWidth < 0 || AHeight < 0 || AWidth > KDNMaxImageSide || AHeight > KDNMaxImageSide ||
      int64_t(AWidth) * AHeight > KDNMaxImagePixels || APixels.size() != size_t(AWidth) * size_t(AHeight))
    throw Exception(u"Invalid bitmap size");
  TKDNDIBitmap result;
  result.FWidth = AWidth;
  result.FHeight = AHeight;
  result.FPixelFormat = pf32bit;
  result.FStride = AWidth * 4;
  result.FPixels = std::move(APixels);
  return result;
}

// Converts in place when AOut equals AIn; otherwise the two rows must not overlap, because they
// are copied with memcpy.
void TKDNDIBitmap::StraightRow(const uint8_t *AIn, uint8_t *AOut, Integer AWidth) {
  // An opaque pixel's word, stored little-endian, is already blue, green, red, alpha: the row is
  // copied whole and only pixels with some transparency are taken back to straight colour.
  const size_t rowBytes = size_t(AWidth) * 4;
  if (AOut != AIn) std::memcpy(AOut, AIn, rowBytes);
  // Steps from alpha byte to alpha byte; the pixel's word starts three bytes earlier. All four
  // components are unpacked into c before any is written back, which keeps the in-place case
  // correct.
  for (size_t at = 3; at < rowBytes; at += 4) {
    if (AOut[at] == 255) continue;
    TKDNStraightColor c = KDNUnpackPixel(KDNGetU32LE(AOut + at - 3));
    AOut[at - 3] = c.B;
    AOut[at - 2] = c.G;
    AOut[at - 1] = c.R;
    AOut[at] = c.A;
  }
}

std::unique_ptr<TKDNDIBitmap> TKDNDIBitmap::FromBitmap(TKDNBitmap &ABitmap) {
  // The new bitmap starts as zeros, so a source whose rows cannot be opened yields a fully
  // transparent picture of the right size, not an error.
  auto result = std::make_unique<TKDNDIBitmap>(ABitmap.PixWidth(), ABitmap.PixHeight(), pf32bit);
  // Read through the rows, which every kind of platform bitmap offers as premultiplied ARGB
  // words: the Linux one and the VCL deliverable's alike.
  if (result->FWidth == 0 || result->FHeight == 0 || !ABitmap.BeginScanlines()) return result;
  for (int y = 0; y < result->FHeight; ++y)
    StraightRow(static_cast<const uint8_t *>(ABitmap.GetScanline(y)), result->ScanLine(y), result->FWidth);
  ABitmap.EndScanlines();
  return result;
}

// AEntries needs room for the entries copied. A negative AStart copies nothing, and the run stops
// at the palette's end: start 14 and count 5 on 16 entries returns 2.
int TKDNDIBitmap::GetPaletteEntries(int AStart, int ACount, TKDNPaletteEntry *AEntries) const {
  int n = 0;
  for (int i = AStart; i < AStart + ACount && i >= 0 && i < static_cast<int>(FPalette.size()); ++i)
    AEntries[n++] = FPalette[static_cast<size_t>(i)];
  return n;
}

Integer TKDNDIBitmap::Pixel(Integer X, Integer Y) const {
  // A position outside the bitmap reads as 0, which is the same value as black.
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  const uint8_t *row = ScanLine(Y);
  auto rgb = [](int r, int g, int b) { return Integer(r | (g << 8) | (b << 16)); };
  auto pal = [this, &rgb](int index) {
    // A palette replaced through Palette() may be shorter than the depth allows; an index beyond
    // it reads as black.
    if (index >= static_cast<int>(FPalette.size())) return Integer(0);
    const TKDNPaletteEntry &e = FPalette[static_cast<size_t>(index)];
    return rgb(e.Red, e.Green, e.Blue);
  };
  switch (FPixelFormat) {
    case pf1bit:
      // The leftmost pixel is the highest bit: X = 10 is in byte 1, shifted right by 7 - 2 = 5.
      return pal((row[X / 8] >> (7 - X % 8)) & 1);
    case pf4bit:
      // Even columns are in the high half of the byte, odd ones in the low half.
      return pal((row[X / 2] >> (X % 2 ? 0 : 4)) & 15);
    case pf8bit:
      return pal(row[X]);
    case pf15bit:
    case pf16bit: {
      int v = row[X * 2] | (row[X * 2 + 1] << 8);
      if (FPixelFormat == pf15bit)
        return rgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
      // Multiplying by 255 before dividing stretches the short channels to the full range: 31
      // becomes 255 and 16 becomes 131. Green has six bits here, so its maximum is 63.
      return rgb(((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31);
    }
    case pf24bit:
      return rgb(row[X * 3 + 2], row[X * 3 + 1], row[X * 3]);
    case pf32bit:
      return rgb(row[X * 4 + 2], row[X * 4 + 1], row[X * 4]);
    default:
      return 0;
  }
}

void TKDNDIBitmap::SetPixel(Integer X, Integer Y, Integer AColor) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  uint8_t *row = ScanLine(Y);
  int r = AColor & 255, g = (AColor >> 8) & 255, b = (AColor >> 16) & 255;
  // Searches the whole palette for the smallest squared distance. The strict comparison keeps the
  // first of equal entries, so black in the standard 256-colour palette gives index 0, not its
  // repeat at 16. An empty palette gives 0.
  auto nearest = [&]() {
    int best = 0, bestDist = 1 << 30;
    for (size_t i = 0; i < FPalette.size(); ++i) {
      const TKDNPaletteEntry &e = FPalette[i];
      int d = (e.Red - r) * (e.Red - r) + (e.Green - g) * (e.Green - g) + (e.Blue - b) * (e.Blue - b);
      if (d < bestDist) {
        bestDist = d;
        best = static_cast<int>(i);
      }
    }
    return best;
  };
  switch (FPixelFormat) {
    case pf1bit: {
      // Only this pixel's bit may change, as the byte also holds seven neighbours.
      uint8_t mask = uint8_t(0x80 >> (X % 8));
      if (nearest() & 1)
        row[X / 8] |= mask;
      else
        row[X / 8] &= uint8_t(~mask);
      break;
    }
    case pf4bit: {
      int v = nearest() & 15;
      if (X % 2)
        row[X / 2] = uint8_t((row[X / 2] & 0xF0) | v);
      else
        row[X / 2] = uint8_t((row[X / 2] & 0x0F) | (v << 4));
      break;
    }
    case pf8bit:
      row[X] = uint8_t(nearest());
      break;
    case pf15bit: {
      // The low bits are cut off, so a colour can change on its way through: 200 is stored as 25
      // and read back by Pixel as 205.
      int v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[X * 2] = uint8_t(v);
      row[X * 2 + 1] = uint8_t(v >> 8);
      break;
    }
    case pf16bit: {
      int v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[X * 2] = uint8_t(v);
      row[X * 2 + 1] = uint8_t(v >> 8);
      break;
    }
    case pf24bit:
      row[X * 3] = uint8_t(b);
      row[X * 3 + 1] = uint8_t(g);
      row[X * 3 + 2] = uint8_t(r);
      break;
    case pf32bit:
      row[X * 4] = uint8_t(b);
      row[X * 4 + 1] = uint8_t(g);
      row[X * 4 + 2] = uint8_t(r);
      // Colours passed in carry no alpha, so a written pixel becomes opaque.
      row[X * 4 + 3] = 255;
      break;
    default:
      break;
  }
}

void TKDNDIBitmap::SetPixelFormat(TPixelFormat AValue) {
  if (AValue == FPixelFormat) return;
  // The conversion is built in a second bitmap. If its constructor raises, for instance for
  // pfDevice, this bitmap is still unchanged.
  TKDNDIBitmap target(FWidth, FHeight, AValue);
  // Palette to palette of at least as many entries keeps the colours exactly.
  if (BitsPerPixel(AValue) == 8 && FPalette.size() <= 256 && BitsPerPixel(FPixelFormat) < 8) {
    target.FPalette = FPalette;
    // The source indexes are copied as they are, so the old entries must keep their places; the
    // added ones are black.
    target.FPalette.resize(256);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        const uint8_t *row = ScanLine(y);
        int index = FPixelFormat == pf1bit ? (row[x / 8] >> (7 - x % 8)) & 1 : (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        target.ScanLine(y)[x] = uint8_t(index);
      }
  } else {
    // Every other conversion goes through colour values, including 1-bit to 4-bit. Alpha is lost:
    // Pixel does not return it.
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) target.SetPixel(x, y, Pixel(x, y));
  }
  FPixelFormat = AValue;
  FStride = target.FStride;
  FPixels = std::move(target.FPixels);
  FPalette = std::move(target.FPalette);
}

void TKDNJpegPicture::LoadFromStream(TStream &AStream) {
  TBytes bytes(static_cast<size_t>(AStream.Size()));
  AStream.SetPosition(0);
  if (!bytes.empty()) AStream.ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  // Decoding checks the data and supplies the size; the decoded pixels are then dropped. The
  // members are set last, so an exception here leaves the previous picture in place.
  TKDNRasterImage img = KDNDecodeJPEG(bytes.data(), bytes.size());
  FWidth = img.Width;
  FHeight = img.Height;
  FBytes = std::move(bytes);
}

namespace {

// Reads through Pixel, so any format can be encoded, but the alpha of a 32-bit bitmap is left
// behind.
TKDNRasterImage ToRaster(const TKDNDIBitmap &ABitmap) {
  TKDNRasterImage img;
  img.Resize(ABitmap.Width(), ABitmap.Height());
  for (int y = 0; y < ABitmap.Height(); ++y)
    for (int x = 0; x < ABitmap.Width(); ++x) {
      Integer c = ABitmap.Pixel(x, y);
      img.Pixels[static_cast<size_t>(y) * img.Width + x] = KDNPackPixel(c & 255, (c >> 8) & 255, (c >> 16) & 255);
    }
  return img;
}

}  // namespace

void TKDNJpegPicture::Assign(const TKDNDIBitmap &ABitmap) {
  FBytes = KDNEncodeJPEG(ToRaster(ABitmap), FQuality);
  FWidth = ABitmap.Width();
  FHeight = ABitmap.Height();
}

// Leaves FBytes as they are and returns the new encoding. JPEG is lossy, so each further pass can
// cost some detail.
TBytes TKDNJpegPicture::Reencoded() const {
  TKDNRasterImage img = KDNDecodeJPEG(FBytes.data(), FBytes.size());
  return KDNEncodeJPEG(img, FQuality);
}

}  // namespace kdn
