#pragma once
// The platform bitmap of this library on Linux: a Cairo ARGB32 image surface (premultiplied
// alpha, rows top-down), read from BMP, PNG, JPEG, GIF and TIFF and written as BMP, PNG and JPEG.
#include "foundation/KDNFramework.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace kdn {

struct TKDNRasterImage;

class TKDNBitmapLinux : public TKDNBitmap {
 public:
  TKDNBitmapLinux() = default;
  ~TKDNBitmapLinux() override;

  // The cairo_surface_t (0 while the bitmap has no pixels).
  uintptr_t GetHandle() override;
  // A cairo_t drawing on the surface, made on first use and kept until the size changes.
  uintptr_t GetDC() override;
  void *GetScanline(Integer Index) override;
  Integer GetPixHeight() const override { return FPixHeight; }
  Integer GetPixWidth() const override { return FPixWidth; }
  // Keeps the pixels that fit the new size; new pixels are transparent.
  void SetPixSize(Integer APixWidth, Integer APixHeight) override;
  // Reads the whole stream from its start. The bytes decide the format when they show one;
  // otherwise APictType does. A metafile type without raster bytes leaves the bitmap as it was.
  // A damaged picture raises Exception and leaves the bitmap as it was.
  void LoadFromStream(TStream *AStream, TKDNPictureType APictType) override;
  // Writes at the stream's position: aptBMP, aptJPG, aptPNG, and PNG for aptUnknown; other
  // types write nothing.
  void SaveToStream(TStream *AStream, TKDNPictureType APictType) override;
  void Assign(TKDNBitmap *ABMP) override;
  std::unique_ptr<TKDNBitmap> CreateSame() override;
  bool BeginScanlines() override;
  // The whole distance between rows (the surface's stride), not just the padding after a row.
  Integer GetScanlineOffs() const override;
  void EndScanlines() override;

  cairo_surface_t *Surface() const { return FSurface; }
  // The resolution the loaded file gave, pixels per inch; 0 when none.
  double DpiX() const { return FDpiX; }
  double DpiY() const { return FDpiY; }

  // The pixels as a raster image, and replacing them by one.
  TKDNRasterImage ToImage() const;
  void SetImage(const TKDNRasterImage &AImage);
  // Takes the decoded picture's pixels over as the surface's own, instead of copying them.
  void SetImage(TKDNRasterImage &&AImage);

 private:
  void Release();
  cairo_surface_t *FSurface = nullptr;
  cairo_t *FContext = nullptr;
  Integer FPixWidth = 0;
  Integer FPixHeight = 0;
  double FDpiX = 0;
  double FDpiY = 0;
};

// The picture format the first bytes show, aptUnknown when none of the raster formats.
TKDNPictureType KDNRasterTypeFromBytes(const uint8_t *AData, size_t ASize);

}  // namespace kdn
