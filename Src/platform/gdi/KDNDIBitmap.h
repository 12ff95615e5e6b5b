#pragma once
// Device-independent bitmaps with the pixel formats, palettes and transparent colour that
// image export needs (rows top-down, 32-bit aligned, blue-green-red byte order), and a JPEG
// picture that keeps the compressed bytes it was loaded from.
#include <memory>
#include <vector>

#include "gdi/KDNPixelMemory.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNBitmap;

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode : uint8_t { tmAuto, tmFixed };

// One palette entry: blue, green, red, reserved.
struct TKDNPaletteEntry {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
};

class TKDNDIBitmap : public TObject {
 public:
  TKDNDIBitmap() = default;
  // Raises for a size outside 0 .. 32767 or a format without a layout (device, custom).
  TKDNDIBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat);
  // A 32-bit copy of a platform bitmap (colours without premultiplication, alpha kept).
  static std::unique_ptr<TKDNDIBitmap> FromBitmap(TKDNBitmap &ABitmap);
  // A 32-bit bitmap taking over AWidth x AHeight pixel words (rows top-down, no padding) without
  // copying them: a decoded picture becomes a bitmap without a second picture-sized buffer.
  static TKDNDIBitmap Adopt32(Integer AWidth, Integer AHeight, TKDNPixelWords &&APixels);
  // A platform bitmap's row (premultiplied ARGB words) as blue, green, red, alpha bytes of
  // straight colour, as FromBitmap stores it.
  static void StraightRow(const uint8_t *AIn, uint8_t *AOut, Integer AWidth);

  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the pixels (palette formats get the standard palette of their depth when
  // converted into; converting to fewer colours picks the nearest palette entry).
  void SetPixelFormat(TPixelFormat AValue);
  static int BitsPerPixel(TPixelFormat AFormat);
  // Bytes of one row, padded to a multiple of four.
  Integer ScanLineSize() const { return FStride; }
  uint8_t *ScanLine(Integer Row) {
    return reinterpret_cast<uint8_t *>(FPixels.data()) + static_cast<size_t>(Row) * FStride;
  }
  const uint8_t *ScanLine(Integer Row) const {
    return reinterpret_cast<const uint8_t *>(FPixels.data()) + static_cast<size_t>(Row) * FStride;
  }

  // Palette formats only: 2, 16 or 256 entries.
  std::vector<TKDNPaletteEntry> &Palette() { return FPalette; }
  const std::vector<TKDNPaletteEntry> &Palette() const { return FPalette; }
  // Copies up to ACount entries from AStart; returns how many there were.
  int GetPaletteEntries(int AStart, int ACount, TKDNPaletteEntry *AEntries) const;

  TTransparentMode TransparentMode() const { return FTransparentMode; }
  // $00BBGGRR; setting it makes the mode tmFixed.
  Integer TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(Integer AValue) {
    FTransparentColor = AValue;
    FTransparentMode = tmFixed;
  }
  void SetTransparentMode(TTransparentMode AValue) { FTransparentMode = AValue; }

  // The colour of a pixel as $00BBGGRR.
  Integer Pixel(Integer X, Integer Y) const;
  void SetPixel(Integer X, Integer Y, Integer AColor);

 private:
  void Allocate();
  Integer FWidth = 0, FHeight = 0, FStride = 0;
  TPixelFormat FPixelFormat = pf24bit;
  // Words, so that a row's four-byte padding divides evenly and decoded pictures can be adopted.
  TKDNPixelWords FPixels;
  std::vector<TKDNPaletteEntry> FPalette;
  TTransparentMode FTransparentMode = tmAuto;
  Integer FTransparentColor = 0;
};

// A JPEG picture: the compressed bytes it was loaded from, or a bitmap encoded at a quality.
class TKDNJpegPicture : public TObject {
 public:
  // Reads the whole stream from its start; raises for bytes that are not a JPEG picture.
  void LoadFromStream(TStream &AStream);
  // Encodes the bitmap at CompressionQuality.
  void Assign(const TKDNDIBitmap &ABitmap);
  Integer CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(Integer AValue) { FQuality = AValue < 1 ? 1 : (AValue > 100 ? 100 : AValue); }
  // Decodes the bytes and encodes them again at CompressionQuality.
  TBytes Reencoded() const;
  const TBytes &Bytes() const { return FBytes; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }

 private:
  TBytes FBytes;
  Integer FWidth = 0, FHeight = 0;
  Integer FQuality = 90;
};

}  // namespace kdn
