#pragma once
// A document's pages as pictures: laid out for the raster device at a resolution, each page
// painted and encoded as PNG.
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TKDNLogDocEditor;
class TKDNGDI;
class TStream;

// The resolutions the raster device draws at: a tenth to eight times its 96 pixels per inch.
constexpr Integer KDNPagePictureMinDpi = 10;
constexpr Integer KDNPagePictureMaxDpi = 768;

class TKDNPagePictures {
 public:
  // Lays ADoc out for a raster device of ADpi pixels per inch; raises for a resolution outside
  // KDNPagePictureMinDpi to KDNPagePictureMaxDpi.
  TKDNPagePictures(TKDNLogDocEditor *ADoc, Integer ADpi);
  ~TKDNPagePictures();
  TKDNPagePictures(const TKDNPagePictures &) = delete;
  TKDNPagePictures &operator=(const TKDNPagePictures &) = delete;

  Integer Count() const { return FCount; }
  // The page of index AIndex (from 0) as ARGB pixels, rows from the top, and its size. An index
  // that is not a page's raises, here and below.
  std::vector<uint32_t> PagePixels(Integer AIndex, Integer &AWidth, Integer &AHeight);
  // The page as a PNG file's bytes.
  TBytes PagePNG(Integer AIndex);
  // The page's PNG written to AStream as it is made: the page is held once, in the device's
  // picture, and the file's bytes are never held whole.
  void WritePagePNG(Integer AIndex, TStream *AStream);
  // Writes the page's PNG through the safe-save file.
  void SavePagePNG(Integer AIndex, const String &AFilename);

 private:
  TKDNLogDocEditor *FDoc;
  std::unique_ptr<TKDNGDI> FGDI;
  Integer FCount = 0;
  // The size of the device's picture, kept from one page to the next of the same size.
  Integer FWidth = 0, FHeight = 0;

  // Paints the page into the device's picture (asked of the memory budget before it is taken) and
  // gives its pixels (nullptr when the device has none) and size. Under a budget the caller holds.
  const uint32_t *Paint(Integer AIndex, Integer &AWidth, Integer &AHeight);
};

}  // namespace kdn
