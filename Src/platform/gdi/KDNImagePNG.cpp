// PNG through libpng's simplified interface, which reports failures in the image record instead
// of jumping out of our frames.
#include <png.h>

#include <cstring>
#include <string>

#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {
[[noreturn]] void Fail(const png_image &AImage) {
  std::string msg = AImage.message[0] ? AImage.message : "unreadable data";
  throw Exception("Invalid PNG picture: " + msg);
}

// Frees libpng's state on every path out.
struct ImageGuard {
  png_image &Image;
  ~ImageGuard() { png_image_free(&Image); }
};
}  // namespace

TKDNRasterImage KDNDecodePNG(const uint8_t *AData, size_t ASize) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard{image};
  if (!png_image_begin_read_from_memory(&image, AData, ASize)) Fail(image);
  KDNCheckImageSize("PNG", image.width, image.height);
  image.format = PNG_FORMAT_BGRA;
  // Without a gamma chunk, 16-bit samples are sRGB like 8-bit ones, not linear light.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) Fail(image);
  TKDNRasterImage img;
  img.Resize(static_cast<int>(image.width), static_cast<int>(image.height));
  for (size_t i = 0; i < img.Pixels.size(); ++i) {
    const uint8_t *p = rgba.data() + 4 * i;
    img.Pixels[i] = KDNPackPixel(p[2], p[1], p[0], p[3]);
  }
  return img;
}

TBytes KDNEncodePNG(const TKDNRasterImage &AImage) {
  if (AImage.Width < 1 || AImage.Height < 1) throw Exception("Cannot save an empty bitmap as PNG");
  const bool opaque = AImage.IsOpaque();
  const int channels = opaque ? 3 : 4;
  std::vector<uint8_t> rows(AImage.Pixels.size() * channels);
  for (size_t i = 0; i < AImage.Pixels.size(); ++i) {
    TKDNStraightColor c = KDNUnpackPixel(AImage.Pixels[i]);
    uint8_t *p = rows.data() + channels * i;
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
    if (!opaque) p[3] = c.A;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(AImage.Width);
  image.height = static_cast<png_uint_32>(AImage.Height);
  image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, rows.data(), 0, nullptr)) Fail(image);
  TBytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr)) Fail(image);
  out.resize(size);
  return out;
}

}  // namespace kdn
