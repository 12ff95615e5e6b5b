// PNG through libpng's simplified interface, which reports failures in the image record instead
// of jumping out of our frames.
#include <png.h>

#include <bit>
#include <csetjmp>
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
  TKDNRasterImage img;
  img.Resize(static_cast<int>(image.width), static_cast<int>(image.height));
  if constexpr (std::endian::native == std::endian::little) {
    // Blue, green, red, alpha bytes are the pixel words already: decoded in place and
    // premultiplied there, without a second picture-sized buffer.
    if (!png_image_finish_read(&image, nullptr, img.Pixels.data(), 0, nullptr)) Fail(image);
    uint32_t *p = img.Pixels.data();
    for (uint32_t *end = p + img.Pixels.size(); p < end; ++p)
      if ((*p >> 24) != 0xFF) *p = KDNPackPixel(uint8_t(*p >> 16), uint8_t(*p >> 8), uint8_t(*p), uint8_t(*p >> 24));
  } else {
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) Fail(image);
    for (size_t i = 0; i < img.Pixels.size(); ++i) {
      const uint8_t *p = rgba.data() + 4 * i;
      img.Pixels[i] = KDNPackPixel(p[2], p[1], p[0], p[3]);
    }
  }
  return img;
}

namespace {

void AppendData(png_structp APng, png_bytep AData, size_t ALength) {
  auto *out = static_cast<TBytes *>(png_get_io_ptr(APng));
  out->insert(out->end(), AData, AData + ALength);
}

void NoFlush(png_structp) {}

void WriteBody(png_structp APng, png_infop AInfo, const uint8_t *ARows, png_uint_32 AWidth, png_uint_32 AHeight,
               int AChannels, const TKDNPngOptions &AOptions) {
  png_set_IHDR(APng, AInfo, AWidth, AHeight, 8, AChannels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(APng, AOptions.Level);
  png_set_filter(APng, PNG_FILTER_TYPE_BASE, AOptions.Filter ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
  png_write_info(APng, AInfo);
  const size_t stride = static_cast<size_t>(AWidth) * static_cast<size_t>(AChannels);
  for (png_uint_32 y = 0; y < AHeight; ++y) png_write_row(APng, ARows + stride * y);
  png_write_end(APng, AInfo);
}

// libpng leaves by longjmp on an error: this frame changes nothing after setjmp, and the writing
// happens in a frame of its own.
bool WriteRows(png_structp APng, png_infop AInfo, const uint8_t *ARows, png_uint_32 AWidth, png_uint_32 AHeight,
               int AChannels, const TKDNPngOptions &AOptions) {
  if (setjmp(png_jmpbuf(APng))) return false;
  WriteBody(APng, AInfo, ARows, AWidth, AHeight, AChannels, AOptions);
  return true;
}

struct WriteGuard {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~WriteGuard() { png_destroy_write_struct(&Png, &Info); }
};

}  // namespace

TBytes KDNEncodePNG(const TKDNRasterImage &AImage, const TKDNPngOptions &AOptions) {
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
  // One pass into a buffer that grows as libpng writes: a fair guess of the size first.
  TBytes out;
  out.reserve(rows.size() / 8 + 1024);
  WriteGuard guard;
  guard.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (guard.Png == nullptr) throw Exception("Invalid PNG picture: out of memory");
  guard.Info = png_create_info_struct(guard.Png);
  if (guard.Info == nullptr) throw Exception("Invalid PNG picture: out of memory");
  png_set_write_fn(guard.Png, &out, AppendData, NoFlush);
  if (!WriteRows(guard.Png, guard.Info, rows.data(), static_cast<png_uint_32>(AImage.Width),
                 static_cast<png_uint_32>(AImage.Height), channels, AOptions))
    throw Exception("Invalid PNG picture: cannot be written");
  return out;
}

TBytes KDNEncodePNG(const TKDNRasterImage &AImage) {
  return KDNEncodePNG(AImage, TKDNPngOptions{});
}

}  // namespace kdn
