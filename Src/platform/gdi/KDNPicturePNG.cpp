/*
 * Turns picture bytes or a ready bitmap into a PNG stream by way of a bitmap. Metafile bytes are
 * played through a canvas onto a new bitmap, other bytes are decoded into one, and the given
 * bitmap serves only when there are no bytes. An Exception raised on the way ends in nullptr, so
 * callers need only test the result.
 */
#include "gdi/KDNPicturePNG.h"

#include <algorithm>

#include "gdi/KDNCanvasLinux.h"
#include "gdi/KDNMetafileLinux.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

std::unique_ptr<TKDNBitmap> PlayMetafile(TMemoryStream *AData, double AWidth, double AHeight) {
  std::unique_ptr<TKDNMetafile> mf = KDNCreate<TKDNMetafile>();
  AData->SetPosition(0);
  mf->LoadFromStream(AData);
  auto *player = dynamic_cast<TKDNMetafileLinux *>(mf.get());
  if (!player) return nullptr;
  // Width and height fall back separately, each to the caller's size in points when the header
  // gives none.
  const double w = player->FrameWidth() > 0 ? player->FrameWidth() : AWidth;
  const double h = player->FrameHeight() > 0 ? player->FrameHeight() : AHeight;
  // A page picture needs no more than this many pixels a side.
  static constexpr double MaxSide = 4000;
  // 72 points give 96 pixels; 3600 points would give 4800 and are held to 4000. The lower bound
  // keeps a tiny frame from rounding to no pixels.
  const auto side = [](double APoints) {
    return static_cast<Integer>(std::clamp(static_cast<double>(Round(APoints * 96 / 72)), 1.0, MaxSide));
  };
  if (!(w > 0) || !(h > 0)) return nullptr;
  std::unique_ptr<TKDNBitmap> bmp = KDNCreate<TKDNBitmap>();
  bmp->SetPixSize(side(w), side(h));
  TKDNCanvasLinux canvas;
  canvas.Attach(reinterpret_cast<cairo_t *>(bmp->GetDC()));
  const bool played = player->Play(canvas, 0, 0, bmp->GetPixWidth(), bmp->GetPixHeight());
  // The canvas only borrows the bitmap's context, so it lets go before the bitmap is handed on.
  canvas.Attach(nullptr);
  return played ? std::move(bmp) : nullptr;
}

}  // namespace

std::unique_ptr<TMemoryStream> KDNPictureToPNG(TMemoryStream *AData, TKDNPictureType AType, TKDNBitmap *ABitmap,
                                               double AWidth, double AHeight) {
  auto png = std::make_unique<TMemoryStream>();
  try {
    std::unique_ptr<TKDNBitmap> own;
    TKDNBitmap *bmp = ABitmap;
    if (AData && AData->Size() > 0 && (AType == aptEMF || AType == aptWMF)) {
      const Int64 pos = AData->Position();
      own = PlayMetafile(AData, AWidth, AHeight);
      AData->SetPosition(pos);
      // Null when playing failed: ABitmap is not used in its place.
      bmp = own.get();
    } else if (AData && AData->Size() > 0) {
      own = KDNCreate<TKDNBitmap>();
      const Int64 pos = AData->Position();
      AData->SetPosition(0);
      own->LoadFromStream(AData, AType);
      AData->SetPosition(pos);
      bmp = own.get();
    }
    if (!bmp || bmp->GetPixWidth() <= 0 || bmp->GetPixHeight() <= 0) return nullptr;
    bmp->SaveToStream(png.get(), aptPNG);
  } catch (const Exception &) {
    return nullptr;
  }
  return png->Size() > 0 ? std::move(png) : nullptr;
}

}  // namespace kdn
