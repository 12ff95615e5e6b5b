/*
 * Keeps a bitmap as a Cairo ARGB32 surface and moves its pixels to and from packed raster images
 * and encoded pictures. Loading detects the format, decodes to an image and passes it to SetImage;
 * saving runs back through ToImage and an encoder. The drawing context is made on demand over the
 * surface, and Release drops both together. Code that writes rows directly should do so between
 * BeginScanlines and EndScanlines, which keep Cairo's view of the pixels in step.
 */
#include "gdi/KDNBitmapLinux.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "gdi/KDNImageCodecs.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

cairo_surface_t *NewSurface(Integer w, Integer h) {
  if (w < 0 || h < 0) throw Exception("Invalid bitmap size " + std::to_string(w) + " x " + std::to_string(h));
  // Null stands for an empty bitmap, so 0 x 10 is valid and yields no surface, while a negative
  // size raises.
  if (w == 0 || h == 0) return nullptr;
  KDNCheckImageSize("bitmap", w, h);
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Cairo reports failure through an error surface, not a null pointer, so the status is tested
  // and the object still has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw Exception("Cannot create a bitmap of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
  }
  return s;
}

bool StartsWith(const uint8_t *d, size_t n, std::initializer_list<uint8_t> magic) {
  // The length test comes first, so data shorter than the signature is never read.
  return n >= magic.size() && std::equal(magic.begin(), magic.end(), d);
}

}  // namespace

TKDNPictureType KDNRasterTypeFromBytes(const uint8_t *AData, size_t ASize) {
  if (StartsWith(AData, ASize, {'B', 'M'})) return aptBMP;
  if (StartsWith(AData, ASize, {0xFF, 0xD8})) return aptJPG;
  if (StartsWith(AData, ASize, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return aptPNG;
  if (StartsWith(AData, ASize, {'G', 'I', 'F', '8', '7', 'a'}) ||
      StartsWith(AData, ASize, {'G', 'I', 'F', '8', '9', 'a'}))
    return aptGIF;
  // The number 42 is stored in the byte order named by the two letters: low byte first after II,
  // high byte first after MM.
  if (StartsWith(AData, ASize, {'I', 'I', 42, 0}) || StartsWith(AData, ASize, {'M', 'M', 0, 42})) return aptTIF;
  return aptUnknown;
}

TKDNBitmapLinux::~TKDNBitmapLinux() {
  Release();
}

void TKDNBitmapLinux::Release() {
  // The pixel size is reset with the surface, but the logical size and the resolution are left for
  // the callers to set.
  if (FContext) cairo_destroy(FContext);
  if (FSurface) cairo_surface_destroy(FSurface);
  FContext = nullptr;
  FSurface = nullptr;
  FPixWidth = FPixHeight = 0;
}

uintptr_t TKDNBitmapLinux::GetHandle() {
  return reinterpret_cast<uintptr_t>(FSurface);
}

uintptr_t TKDNBitmapLinux::GetDC() {
  if (!FSurface) return 0;
  // The context is created once and reused. The bitmap owns it, so a handle obtained here ends
  // with the next Release, which a resize or a new image also triggers.
  if (!FContext) FContext = cairo_create(FSurface);
  return reinterpret_cast<uintptr_t>(FContext);
}

void *TKDNBitmapLinux::GetScanline(Integer Index) {
  if (!FSurface || Index < 0 || Index >= FPixHeight) throw Exception("Scan line index out of range");
  // Pending drawing is flushed before the address is given out. Nothing is marked dirty here; a
  // caller that writes to the row leaves that to EndScanlines.
  cairo_surface_flush(FSurface);
  return cairo_image_surface_get_data(FSurface) + static_cast<size_t>(Index) * cairo_image_surface_get_stride(FSurface);
}

void TKDNBitmapLinux::SetPixSize(Integer APixWidth, Integer APixHeight) {
  if (APixWidth == FPixWidth && APixHeight == FPixHeight) return;
  // The new surface is made before the old one is released, so a size that raises leaves the
  // bitmap unchanged.
  cairo_surface_t *s = NewSurface(APixWidth, APixHeight);
  if (s && FSurface) {
    cairo_surface_flush(FSurface);
    // Only the shared top-left area is copied, and the rest stays transparent as Cairo creates it.
    // Going from 100 x 50 to 80 x 60 copies 50 rows of 320 bytes and leaves 10 new rows clear.
    const int rows = std::min(APixHeight, FPixHeight), bytes = 4 * std::min(APixWidth, FPixWidth);
    const int from = cairo_image_surface_get_stride(FSurface), to = cairo_image_surface_get_stride(s);
    const unsigned char *src = cairo_image_surface_get_data(FSurface);
    unsigned char *dst = cairo_image_surface_get_data(s);
    for (int y = 0; y < rows; ++y) std::memcpy(dst + size_t(y) * to, src + size_t(y) * from, bytes);
    cairo_surface_mark_dirty(s);
  }
  Release();
  FSurface = s;
  // A request such as 0 x 5 is stored as 0 x 0, so the size never claims pixels that do not exist.
  FPixWidth = s ? APixWidth : 0;
  FPixHeight = s ? APixHeight : 0;
}

TKDNRasterImage TKDNBitmapLinux::ToImage() const {
  TKDNRasterImage img;
  img.DpiX = FDpiX;
  img.DpiY = FDpiY;
  // An empty bitmap still passes on its resolution, with no pixels.
  if (!FSurface) return img;
  img.Resize(FPixWidth, FPixHeight);
  cairo_surface_flush(FSurface);
  const int stride = cairo_image_surface_get_stride(FSurface);
  const unsigned char *src = cairo_image_surface_get_data(FSurface);
  for (int y = 0; y < FPixHeight; ++y)
    std::memcpy(img.Pixels.data() + size_t(y) * FPixWidth, src + size_t(y) * stride, 4 * size_t(FPixWidth));
  return img;
}

void TKDNBitmapLinux::SetImage(const TKDNRasterImage &AImage) {
  // This overload copies the pixels and leaves the image untouched. If creating the surface
  // raises, the old contents remain.
  cairo_surface_t *s = NewSurface(AImage.Width, AImage.Height);
  if (s) {
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char *dst = cairo_image_surface_get_data(s);
    for (int y = 0; y < AImage.Height; ++y)
      std::memcpy(dst + size_t(y) * stride, AImage.Pixels.data() + size_t(y) * AImage.Width, 4 * size_t(AImage.Width));
    cairo_surface_mark_dirty(s);
  }
  Release();
  FSurface = s;
  FPixWidth = s ? AImage.Width : 0;
  FPixHeight = s ? AImage.Height : 0;
  FDpiX = AImage.DpiX;
  FDpiY = AImage.DpiY;
}

void TKDNBitmapLinux::SetImage(TKDNRasterImage &&AImage) {
  const Integer w = AImage.Width, h = AImage.Height;
  // The words can be adopted without copying only if Cairo's stride equals the packed row and the
  // count matches exactly: 3 x 2 needs a stride of 12 bytes and 6 words. Anything else, empty
  // images included, takes the copying overload.
  if (w <= 0 || h <= 0 || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) != 4 * w ||
      AImage.Pixels.size() != size_t(w) * size_t(h)) {
    SetImage(static_cast<const TKDNRasterImage &>(AImage));
    return;
  }
  KDNCheckImageSize("bitmap", w, h);
  // The surface owns the words from here: freed when its last reference goes, which may be a
  // drawing's that outlives the bitmap.
  static const cairo_user_data_key_t kPixels{};
  // The vector moves into a heap object so that its address can be handed to Cairo and outlive
  // this call.
  auto store = std::make_unique<TKDNPixelWords>(std::move(AImage.Pixels));
  cairo_surface_t *s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(store->data()),
                                                           CAIRO_FORMAT_ARGB32, w, h, 4 * w);
  // The callback ties the words' lifetime to the surface. If either step fails, the surface is
  // destroyed while store still owns the words and frees them as the exception leaves.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPixels, store.get(), [](void *AStore) {
        // plain delete: Cairo hands the words back through a C callback when the surface goes.
        delete static_cast<TKDNPixelWords *>(AStore);
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw Exception("Cannot create a bitmap of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
  }
  // Ownership has passed to the surface. Letting go earlier would leak the words on failure, and
  // not letting go would free them twice.
  store.release();
  Release();
  FSurface = s;
  FPixWidth = w;
  FPixHeight = h;
  FDpiX = AImage.DpiX;
  FDpiY = AImage.DpiY;
  // The pixels were moved out, so the source is reset to keep its size from describing data it no
  // longer has.
  AImage = TKDNRasterImage();
}

void TKDNBitmapLinux::LoadFromStream(TStream *AStream, TKDNPictureType APictType) {
  // Reading starts at the beginning of the stream, wherever its position was.
  AStream->SetPosition(0);
  const Int64 size = AStream->Size();
  TBytes bytes(static_cast<size_t>(std::max<Int64>(size, 0)));
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  TKDNPictureType type = KDNRasterTypeFromBytes(bytes.data(), bytes.size());
  // The bytes outrank the caller's type, which is only a fallback: PNG data announced as JPEG is
  // still decoded as PNG.
  if (type == aptUnknown) type = APictType;
  TKDNRasterImage img;
  switch (type) {
    case aptBMP:
      img = KDNDecodeBMP(bytes.data(), bytes.size());
      break;
    case aptJPG:
      img = KDNDecodeJPEG(bytes.data(), bytes.size());
      break;
    case aptPNG:
      img = KDNDecodePNG(bytes.data(), bytes.size());
      break;
    case aptGIF:
      img = KDNDecodeGIF(bytes.data(), bytes.size());
      break;
    case aptTIF:
      img = KDNDecodeTIFF(bytes.data(), bytes.size());
      break;
    case aptUnknown:
      throw Exception("Unknown picture format");
    default:
      return;  // metafiles and raw data are not bitmaps
  }
  SetImage(std::move(img));
}

void TKDNBitmapLinux::SaveToStream(TStream *AStream, TKDNPictureType APictType) {
  TBytes bytes;
  switch (APictType) {
    case aptBMP:
      bytes = KDNEncodeBMP(ToImage());
      break;
    case aptJPG:
      bytes = KDNEncodeJPEG(ToImage());
      break;
    case aptPNG:
    // An unknown type is saved as PNG. Types without a case here, GIF and TIFF among them, write
    // nothing.
    case aptUnknown:
      bytes = KDNEncodePNG(ToImage());
      break;
    default:
      return;
  }
  AStream->WriteBuffer(bytes);
}

void TKDNBitmapLinux::Assign(TKDNBitmap *ABMP) {
  if (ABMP == this) return;
  if (!ABMP) {
    Release();
    FWidth = FHeight = 0;
    return;
  }
  if (auto *other = dynamic_cast<TKDNBitmapLinux *>(ABMP)) {
    // ToImage returns a temporary, so the moving overload can adopt its words and the pixels are
    // copied only once.
    SetImage(other->ToImage());
  } else {
    // Another implementation: copy its rows, which hold the same 32-bit pixels.
    TKDNRasterImage img;
    const Integer w = ABMP->GetPixWidth(), h = ABMP->GetPixHeight();
    if (w > 0 && h > 0) {
      if (!ABMP->BeginScanlines()) throw Exception("Cannot read the pixels of the bitmap to assign");
      KDNCheckImageSize("bitmap", w, h);
      img.Resize(w, h);
      for (Integer y = 0; y < h; ++y)
        std::memcpy(img.Pixels.data() + size_t(y) * w, ABMP->GetScanline(y), 4 * size_t(w));
      ABMP->EndScanlines();
    }
    SetImage(std::move(img));
  }
  // The logical size is separate from the pixel size, and SetImage does not touch it, so it is
  // copied here for both branches.
  FWidth = ABMP->Width();
  FHeight = ABMP->Height();
}

std::unique_ptr<TKDNBitmap> TKDNBitmapLinux::CreateSame() {
  auto copy = std::make_unique<TKDNBitmapLinux>();
  // The pixels are copied, so later drawing on either bitmap does not show in the other.
  copy->Assign(this);
  return copy;
}

bool TKDNBitmapLinux::BeginScanlines() {
  if (FSurface) cairo_surface_flush(FSurface);
  return true;
}

Integer TKDNBitmapLinux::GetScanlineOffs() const {
  return FSurface ? cairo_image_surface_get_stride(FSurface) : 4 * FPixWidth;
}

void TKDNBitmapLinux::EndScanlines() {
  // Tells Cairo that the bytes may have changed behind its back, so it does not go on using stale
  // cached content.
  if (FSurface) cairo_surface_mark_dirty(FSurface);
}

}  // namespace kdn
