#pragma once
// Decoders and encoders of the raster picture formats the bitmaps read and write. They work on
// bytes in memory; a broken or hostile file raises Exception with a message that names the format
// and never reads or writes outside its buffers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gdi/KDNPixelMemory.h"
#include "rtl/Types.h"

namespace kdn {

// A decoded picture in Cairo's ARGB32 layout: one native-endian 32-bit word per pixel
// (alpha in the top byte, then red, green, blue), colours premultiplied by alpha, rows top-down
// without padding.
struct TKDNRasterImage {
  int Width = 0;
  int Height = 0;
  TKDNPixelWords Pixels;
  // Resolution stored in the file, pixels per inch; 0 when the file gives none.
  double DpiX = 0;
  double DpiY = 0;

  void Resize(int AWidth, int AHeight);  // checks the size and clears to transparent
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  bool IsOpaque() const;
};

// The largest picture a decoder accepts, in pixels: a header claiming more is refused before any
// memory is taken for it.
constexpr int64_t KDNMaxImagePixels = int64_t(1) << 26;
constexpr int KDNMaxImageSide = 32767;

// A JPEG of several scans (progressive) keeps the coefficients of the whole picture while it is
// decoded, whatever the scale: one whose coefficients take more is refused. Twice the pixels of the
// largest picture decoded: a progressive photo of some 170 million pixels.
constexpr int64_t KDNMaxJpegCoefficientBytes = 8 * KDNMaxImagePixels;

// A larger picture is decoded smaller, by the least power of two up to this that brings it within
// the limits (PNG and JPEG): a page shows it at far fewer pixels than it has.
constexpr int KDNMaxImageScaleFactor = 8;
// That power of two for a picture of AWidth x AHeight; 1 when it fits as it is, 0 when no factor up
// to AMaxFactor makes it fit.
int KDNImageScaleFactor(int64_t AWidth, int64_t AHeight, int AMaxFactor);
// Raises unless 1 <= width, height <= KDNMaxImageSide and width * height <= KDNMaxImagePixels.
void KDNCheckImageSize(const char *AFormat, int64_t AWidth, int64_t AHeight);

// The size in pixels the header of a PNG, JPEG, GIF, BMP or TIFF file tells, read without
// decoding: what decoding gives, or for a picture beyond the decoders' limits that they decode
// scaled down, that size divided (rounded up) by KDNImageScaleFactor's factor. False when the
// header does not tell it for certain or tells a size the decoders refuse (then decoding decides).
bool KDNRasterSize(const uint8_t *AData, size_t ASize, int &AWidth, int &AHeight);

// Little-endian numbers in file headers.
inline uint16_t KDNGetU16LE(const uint8_t *p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t KDNGetU32LE(const uint8_t *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Premultiplied ARGB32 word from straight colour and alpha, and back.
inline uint32_t KDNPackPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  if (a == 255) return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  auto mul = [a](uint8_t c) { return uint32_t((c * a + 127) / 255); };
  return (uint32_t(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}
struct TKDNStraightColor {
  uint8_t R, G, B, A;
};
TKDNStraightColor KDNUnpackPixel(uint32_t APixel);

TKDNRasterImage KDNDecodeBMP(const uint8_t *AData, size_t ASize);
// A bitmap without file header: its information block (header and colours) and its pixel bits
// apart, as metafile records hold them.
TKDNRasterImage KDNDecodeDIB(const uint8_t *AInfo, size_t AInfoSize, const uint8_t *ABits, size_t ABitsSize);
TKDNRasterImage KDNDecodePNG(const uint8_t *AData, size_t ASize);
TKDNRasterImage KDNDecodeJPEG(const uint8_t *AData, size_t ASize);
// Whether KDNDecodeJPEG is sure to decode the bytes, told without decoding their pixels: the header,
// the limits and the tables it would refuse, and a single scan's coded data running to the end
// marker (a picture of several scans is read through its scans). False where that is not certain:
// then decoding decides.
bool KDNJpegDecodes(const uint8_t *AData, size_t ASize);
TKDNRasterImage KDNDecodeGIF(const uint8_t *AData, size_t ASize);
TKDNRasterImage KDNDecodeTIFF(const uint8_t *AData, size_t ASize);

// Opaque pictures become 24-bit files, others 32-bit with an alpha mask.
TBytes KDNEncodeBMP(const TKDNRasterImage &AImage);
// How a PNG is deflated: zlib's level, and whether rows are filtered (each row by the filter that
// suits it) or stored as they are.
struct TKDNPngOptions {
  int Level = 6;
  bool Filter = true;
};
// Page pictures: flat colour and text. Measured on rendered pages, unfiltered rows at level 3 take
// a seventh of the former encoder's time (filtered, level 6, two passes) for a tenth fewer bytes.
inline constexpr TKDNPngOptions KDNPagePngOptions{3, false};
TBytes KDNEncodePNG(const TKDNRasterImage &AImage, const TKDNPngOptions &AOptions);
TBytes KDNEncodePNG(const TKDNRasterImage &AImage);
// AWidth x AHeight pixel words as TKDNRasterImage holds them, encoded a row at a time (no second
// copy of the picture), the file's bytes handed to AWrite as they are made. What AWrite raises
// ends the encoding and is raised again.
void KDNEncodePNG(const uint32_t *APixels, int AWidth, int AHeight, const TKDNPngOptions &AOptions,
                  const std::function<void(const uint8_t *AData, size_t ACount)> &AWrite);
// The same into one buffer, its growth asked of the memory budget.
TBytes KDNEncodePNG(const uint32_t *APixels, int AWidth, int AHeight, const TKDNPngOptions &AOptions);
// JPEG has no transparency: transparent parts are laid on white, as on paper.
TBytes KDNEncodeJPEG(const TKDNRasterImage &AImage, int AQuality = 90);

}  // namespace kdn
