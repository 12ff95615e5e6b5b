#pragma once
// Helpers of the raster device tests: pixels of the device's surface and PNG files.
#include <cairo.h>

#include <cstdint>
#include <string>

#include "layout/KDNGDIWin.h"

namespace kdn::test {

// The pixel at (x, y) of the device's surface, premultiplied $AARRGGBB.
inline uint32_t Pixel(TKDNGDIWin &AGDI, int x, int y) {
  uint32_t *p = AGDI.GetBitmap();
  return p[static_cast<size_t>(y) * (AGDI.DC()->Stride() / 4) + x];
}

// Paints the whole surface opaque white.
inline void White(TKDNGDIWin &AGDI) {
  AGDI.DC()->FillRect(0, 0, AGDI.Width(), AGDI.Height(), 0xFFFFFF);
}

// The darkness of a pixel over white: 0 white .. 255 black (alpha counts as drawn over white).
inline int Ink(uint32_t APixel) {
  const int a = APixel >> 24, r = (APixel >> 16) & 0xFF, g = (APixel >> 8) & 0xFF, b = APixel & 0xFF;
  const int lum = (r * 299 + g * 587 + b * 114) / 1000 + (255 - a);
  return 255 - std::min(lum, 255);
}

inline bool SavePng(TKDNGDIWin &AGDI, const std::string &APath) {
  cairo_surface_t *s =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(AGDI.GetBitmap()), CAIRO_FORMAT_ARGB32,
                                          AGDI.Width(), AGDI.Height(), AGDI.DC()->Stride());
  const bool ok = cairo_surface_write_to_png(s, APath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace kdn::test
