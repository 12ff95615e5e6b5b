#pragma once
// Pictures of the UI core: a bitmap of 1 to 32 bits per pixel (palettes, rows padded to four
// bytes, scan lines, a transparent colour) with a canvas, read and written through the platform's
// picture codecs; a metafile over the platform's metafile holder; an image list.
#include <memory>
#include <vector>

#include "foundation/KDNDefs.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNMetafileLinux.h"
#include "ui/KDNUiCanvas.h"

namespace kdn {

class TStream;
struct TKDNRasterImage;

// A bitmap. 32-bit rows hold premultiplied ARGB words (blue, green, red, alpha in memory), the
// layout the canvas draws in; the canvas of a bitmap of another depth turns it into 32 bits.
class TBitmap : public TObject {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap &) = delete;
  TBitmap &operator=(const TBitmap &) = delete;

  Integer Width() const { return FDib.Width(); }
  Integer Height() const { return FDib.Height(); }
  // Keeps the pixels that fit; new pixels are black (32 bits: transparent black).
  void SetSize(Integer AWidth, Integer AHeight);
  void SetWidth(Integer AValue) { SetSize(AValue, Height()); }
  void SetHeight(Integer AValue) { SetSize(Width(), AValue); }
  bool Empty() const { return Width() == 0 || Height() == 0; }
  TPixelFormat PixelFormat() const { return FDib.PixelFormat(); }
  void SetPixelFormat(TPixelFormat AValue);
  // The first byte of row ARow (0 at the top); rows are ScanLineSize bytes apart.
  uint8_t *ScanLine(Integer ARow);
  Integer ScanLineSize() const { return FDib.ScanLineSize(); }
  std::vector<TKDNPaletteEntry> &Palette() { return FDib.Palette(); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValue) { FTransparent = AValue; }
  TColor TransparentColor() const { return FDib.TransparentColor(); }
  void SetTransparentColor(TColor AValue) { FDib.SetTransparentColor(AValue); }
  // The colour of a pixel, $00BBGGRR.
  TColor Pixel(Integer AX, Integer AY) const { return FDib.Pixel(AX, AY); }

  // A canvas on the pixels (the bitmap becomes 32 bits deep).
  TCanvas *Canvas();
  // The Cairo surface over the 32-bit pixels; nullptr while empty or of another depth.
  cairo_surface_t *Handle();

  // A BMP file, as the platform bitmap reads it; raises for anything else.
  void LoadFromStream(TStream *AStream);
  // Writes a BMP file of the bitmap's depth.
  void SaveToStream(TStream *AStream);
  void Assign(const TBitmap *ASource);

  // The pixels of a decoded picture (32 bits), and the bitmap as one.
  void SetImage(const TKDNRasterImage &AImage);
  // Takes the decoded picture's pixels over instead of copying them.
  void SetImage(TKDNRasterImage &&AImage);
  TKDNRasterImage ToImage() const;

 private:
  void Release();
  TKDNDIBitmap FDib;
  bool FTransparent = false;
  cairo_surface_t *FSurface = nullptr;
  cairo_t *FContext = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
};

// A decoded picture of a format (JPEG, PNG, GIF, TIFF, BMP) into ABitmap. The bytes must be of
// that format; raises for anything else and leaves the bitmap as it was.
void KDNLoadPicture(TBitmap &ABitmap, TStream &AStream, TKDNPictureType AType);
// Encodes the bitmap as a JPEG or PNG file; other formats write nothing.
void KDNSavePicture(TBitmap &ABitmap, TStream &AStream, TKDNPictureType AType);

// A metafile: the platform's holder of an enhanced or Windows metafile (Handle, LoadFromStream),
// which the graphics devices play as it is.
class TMetafile : public TKDNMetafileLinux {
 public:
  TMetafile() = default;
};

// Pictures of one size, drawn by index.
class TImageList : public TObject {
 public:
  TImageList(Integer AWidth = 16, Integer AHeight = 16) : FWidth(AWidth), FHeight(AHeight) {}

  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  Integer Count() const { return static_cast<Integer>(FImages.size()); }
  // A copy of the bitmap, cut or padded to the list's size; returns its index.
  Integer Add(const TBitmap *ABitmap);
  void Clear() { FImages.clear(); }
  // Copies picture AIndex into ABitmap; false for an index outside the list.
  bool GetBitmap(Integer AIndex, TBitmap *ABitmap) const;
  void Draw(TCanvas *ACanvas, Integer AX, Integer AY, Integer AIndex) const;

 private:
  Integer FWidth, FHeight;
  std::vector<std::unique_ptr<TBitmap>> FImages;
};

}  // namespace kdn
