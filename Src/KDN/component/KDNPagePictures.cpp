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

std::vector<uint32_t> TKDNPagePictures::PagePixels(Integer AIndex, Integer &AWidth, Integer &AHeight) {
  AWidth = AHeight = 0;
  if (AIndex < 0 || AIndex >= FCount)
    throw Exception(FCount == 1 ? Format(u"there is no page %d: the document has 1 page, numbered 0", {AIndex})
                                : Format(u"there is no page %d: the document has %d pages, numbered from 0",
                                         {AIndex, FCount}));
  const TKDNLoadBudget budget;
  // Each page in its own section's size and orientation.
  KDNPagePixelSize(FDoc, FGDI.get(), AIndex, AWidth, AHeight);
  FGDI->SetSize(AWidth, AHeight);
  KDNPaintPage(FDoc, FGDI.get(), AIndex);
  std::vector<uint32_t> pixels;
  if (const uint32_t *bits = FGDI->GetBitmap()) pixels.assign(bits, bits + static_cast<size_t>(AWidth) * AHeight);
  return pixels;
}

TBytes TKDNPagePictures::PagePNG(Integer AIndex) {
  TKDNRasterImage image;
  Integer w = 0, h = 0;
  std::vector<uint32_t> pixels = PagePixels(AIndex, w, h);
  image.Resize(w, h);
  if (pixels.size() == image.Pixels.size()) std::copy(pixels.begin(), pixels.end(), image.Pixels.begin());
  return KDNEncodePNG(image, KDNPagePngOptions);
}

void TKDNPagePictures::SavePagePNG(Integer AIndex, const String &AFilename) {
  TBytes png = PagePNG(AIndex);
  TKDNSafeFile file(AFilename);
  file.Write([&](TStream *AStream) { AStream->WriteBuffer(png); });
  file.Commit();
}

}  // namespace kdn
