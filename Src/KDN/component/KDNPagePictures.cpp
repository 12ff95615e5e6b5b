#include "KDNPagePictures.h"

#include <algorithm>

#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNSafeFile.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaintDoc.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {

TKDNPagePictures::TKDNPagePictures(TKDNLogDocEditor *ADoc, Integer ADpi) : FDoc(ADoc) {
  if (!ADoc) throw Exception(String(u"There is no document to render"));
  // The device would draw at the nearest resolution it has, not the one asked for.
  if (ADpi < KDNPagePictureMinDpi || ADpi > KDNPagePictureMaxDpi)
    throw Exception(Format(u"the dpi takes a whole number from %d to %d, not %d",
                           {KDNPagePictureMinDpi, KDNPagePictureMaxDpi, ADpi}));
  // Laying out and painting are held to the memory budget, as a save is.
  const TKDNLoadBudget budget;
  FGDI = KDNCreateGDI();
  // The raster device works at 96 pixels per inch times its zoom.
  FGDI->SetZoom(ADpi / 96.0);
  FDoc->SetDirty(true);
  FCount = KDNPaginateForPaint(FDoc, FGDI.get());
}

// The screen lays the document out again for its own device.
TKDNPagePictures::~TKDNPagePictures() {
  FDoc->SetDirty(true);
  FDoc->SetRepaint(true);
}

const uint32_t *TKDNPagePictures::Paint(Integer AIndex, Integer &AWidth, Integer &AHeight) {
  AWidth = AHeight = 0;
  if (AIndex < 0 || AIndex >= FCount)
    throw Exception(FCount == 1
                        ? Format(u"there is no page %d: the document has 1 page, numbered 0", {AIndex})
                        : Format(u"there is no page %d: the document has %d pages, numbered from 0", {AIndex, FCount}));
  // Each page in its own section's size and orientation.
  Integer w = 0, h = 0;
  KDNPagePixelSize(FDoc, FGDI.get(), AIndex, w, h);
  // A picture of another size replaces the one held: what it takes beyond that is asked of the
  // budget first, so that a page too large for it ends with the budget's message, not past it.
  const int64_t more = int64_t{4} * std::max(w, 0) * std::max(h, 0) - int64_t{4} * FWidth * FHeight;
  if ((w != FWidth || h != FHeight) && more > 0) KDNBudgetReserve(more);
  FGDI->SetSize(w, h);
  FWidth = w;
  FHeight = h;
  KDNPaintPage(FDoc, FGDI.get(), AIndex);
  AWidth = w;
  AHeight = h;
  return FGDI->GetBitmap();
}

std::vector<uint32_t> TKDNPagePictures::PagePixels(Integer AIndex, Integer &AWidth, Integer &AHeight) {
  const TKDNLoadBudget budget;
  const uint32_t *bits = Paint(AIndex, AWidth, AHeight);
  std::vector<uint32_t> pixels;
  if (!bits) return pixels;
  const size_t count = static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight);
  KDNBudgetReserve(static_cast<int64_t>(count * sizeof(uint32_t)));  // the copy handed back
  pixels.assign(bits, bits + count);
  return pixels;
}

void TKDNPagePictures::WritePagePNG(Integer AIndex, TStream *AStream) {
  if (!AStream) throw Exception(String(u"Stream is missing"));
  const TKDNLoadBudget budget;
  Integer w = 0, h = 0;
  const uint32_t *bits = Paint(AIndex, w, h);
  if (!bits) throw Exception(Format(u"page %d could not be drawn at %d x %d pixels", {AIndex, w, h}));
  // Written on in pieces of some hundred kilobytes rather than in libpng's small ones.
  constexpr size_t kPiece = size_t{256} << 10;
  std::vector<uint8_t> piece;
  piece.reserve(kPiece);
  KDNEncodePNG(bits, w, h, KDNPagePngOptions, [&](const uint8_t *AData, size_t ACount) {
    if (piece.size() + ACount > kPiece && !piece.empty()) {
      AStream->WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
      piece.clear();
    }
    if (ACount >= kPiece)
      AStream->WriteBuffer(AData, static_cast<int64_t>(ACount));
    else
      piece.insert(piece.end(), AData, AData + ACount);
  });
  if (!piece.empty()) AStream->WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
}

TBytes TKDNPagePictures::PagePNG(Integer AIndex) {
  const TKDNLoadBudget budget;
  Integer w = 0, h = 0;
  const uint32_t *bits = Paint(AIndex, w, h);
  if (!bits) throw Exception(Format(u"page %d could not be drawn at %d x %d pixels", {AIndex, w, h}));
  return KDNEncodePNG(bits, w, h, KDNPagePngOptions);
}

void TKDNPagePictures::SavePagePNG(Integer AIndex, const String &AFilename) {
  TKDNSafeFile file(AFilename);
  file.Write([&](TStream *AStream) { WritePagePNG(AIndex, AStream); });
  file.Commit();
}

}  // namespace kdn
