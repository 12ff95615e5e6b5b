// PNG through libpng's simplified interface, which reports failures in the image record instead
// of jumping out of our frames.
#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KDNMemoryBudget.h"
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

namespace {

// The bytes libpng's low-level reader takes its data from.
struct TMemorySource {
  const uint8_t *Data;
  size_t Size, Pos;
};

void ReadData(png_structp APng, png_bytep AOut, size_t ALength) {
  auto *src = static_cast<TMemorySource *>(png_get_io_ptr(APng));
  if (ALength > src->Size - src->Pos) png_error(APng, "the data is cut short");
  std::memcpy(AOut, src->Data + src->Pos, ALength);
  src->Pos += ALength;
}

void OnPngError(png_structp APng, png_const_charp AMessage) {
  auto *msg = static_cast<std::string *>(png_get_error_ptr(APng));
  *msg = AMessage ? AMessage : "unreadable data";
  png_longjmp(APng, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct ReadGuard {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~ReadGuard() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

// libpng leaves by longjmp on an error: these frames hold nothing that needs destroying, and
// change nothing after setjmp that they read afterwards.
bool ReadHeader(png_structp APng, png_infop AInfo, png_uint_32 &AWidth, png_uint_32 &AHeight, bool &AInterlaced) {
  if (setjmp(png_jmpbuf(APng))) return false;
  png_read_info(APng, AInfo);
  AWidth = png_get_image_width(APng, AInfo);
  AHeight = png_get_image_height(APng, AInfo);
  AInterlaced = png_get_interlace_type(APng, AInfo) != PNG_INTERLACE_NONE;
  // Blue, green, red and alpha bytes of 8 bits, whatever the file holds.
  png_set_expand(APng);
  png_set_strip_16(APng);
  png_set_gray_to_rgb(APng);
  png_set_bgr(APng);
  png_set_filler(APng, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(APng, AInfo);
  return png_get_rowbytes(APng, AInfo) == size_t(AWidth) * 4;
}

// Reads the rows one at a time into ARow and sums each AFactor x AFactor block of premultiplied
// pixels into one pixel of AOut (AOutWidth wide); ASums holds a row of sums.
bool ReadRowsScaled(png_structp APng, png_uint_32 AWidth, png_uint_32 AHeight, int AFactor, uint8_t *ARow,
                    uint32_t *ASums, uint32_t *AOut, int AOutWidth) {
  if (setjmp(png_jmpbuf(APng))) return false;
  for (png_uint_32 y = 0; y < AHeight; ++y) {
    png_read_row(APng, ARow, nullptr);
    for (png_uint_32 x = 0; x < AWidth; ++x) {
      const uint8_t *p = ARow + 4 * size_t(x);
      const uint32_t a = p[3];
      uint32_t *sum = ASums + 4 * size_t(x / AFactor);
      sum[0] += (p[0] * a + 127) / 255;
      sum[1] += (p[1] * a + 127) / 255;
      sum[2] += (p[2] * a + 127) / 255;
      sum[3] += a;
    }
    if ((y + 1) % AFactor != 0 && y + 1 != AHeight) continue;
    const uint32_t rows = (y % AFactor) + 1;
    uint32_t *out = AOut + size_t(y / AFactor) * AOutWidth;
    for (int ox = 0; ox < AOutWidth; ++ox) {
      const uint32_t cols = std::min<uint32_t>(AFactor, AWidth - uint32_t(ox) * AFactor);
      const uint32_t n = rows * cols;
      uint32_t *sum = ASums + 4 * size_t(ox);
      out[ox] = ((sum[3] / n) << 24) | ((sum[2] / n) << 16) | ((sum[1] / n) << 8) | (sum[0] / n);
      sum[0] = sum[1] = sum[2] = sum[3] = 0;
    }
  }
  return true;
}

// A picture larger than the decoders keep, decoded a row at a time into one AFactor times
// smaller each way: a page shows it at far fewer pixels than it has.
TKDNRasterImage DecodePNGScaled(const uint8_t *AData, size_t ASize, int AFactor) {
  std::string message = "unreadable data";
  TMemorySource source{AData, ASize, 0};
  ReadGuard guard;
  guard.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
  if (!guard.Png) throw Exception("Invalid PNG picture: out of memory");
  guard.Info = png_create_info_struct(guard.Png);
  if (!guard.Info) throw Exception("Invalid PNG picture: out of memory");
  png_set_read_fn(guard.Png, &source, ReadData);
  png_uint_32 w = 0, h = 0;
  bool interlaced = false;
  if (!ReadHeader(guard.Png, guard.Info, w, h, interlaced)) throw Exception("Invalid PNG picture: " + message);
  // Interlaced rows come in passes over the whole picture: only a whole-size buffer takes them.
  if (interlaced)
    throw Exception("Invalid PNG picture: unsupported size " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels, interlaced");
  // Deflate makes at most about 1,032 bytes of 1: a file too short for its rows is refused before
  // the picture's memory is taken.
  if (double(ASize) * 1032.0 < double(h) * (double(w) + 1.0))
    throw Exception("Invalid PNG picture: the data is cut short");
  const int outW = int((w + AFactor - 1) / AFactor), outH = int((h + AFactor - 1) / AFactor);
  KDNCheckImageSize("PNG", outW, outH);
  TKDNRasterImage img;
  img.Resize(outW, outH);
  std::vector<uint8_t> row(size_t(w) * 4);
  std::vector<uint32_t> sums(size_t(outW) * 4, 0);
  if (!ReadRowsScaled(guard.Png, w, h, AFactor, row.data(), sums.data(), img.Pixels.data(), outW))
    throw Exception("Invalid PNG picture: " + message);
  return img;
}

}  // namespace

TKDNRasterImage KDNDecodePNG(const uint8_t *AData, size_t ASize) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard{image};
  if (!png_image_begin_read_from_memory(&image, AData, ASize)) Fail(image);
  if (const int factor = KDNImageScaleFactor(image.width, image.height, KDNMaxImageScaleFactor); factor > 1)
    return DecodePNGScaled(AData, ASize, factor);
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

// Where libpng's bytes go. A failure of the writer (a full disk, the memory budget) cannot pass
// through libpng's frames: it is kept here, libpng is left by png_error, and it is raised again
// once libpng is out of the way.
struct TPngSink {
  const std::function<void(const uint8_t *, size_t)> *Write;
  std::exception_ptr Failure;
};

void WriteData(png_structp APng, png_bytep AData, size_t ALength) {
  auto *sink = static_cast<TPngSink *>(png_get_io_ptr(APng));
  try {
    (*sink->Write)(AData, ALength);
  } catch (...) {
    sink->Failure = std::current_exception();
    png_error(APng, "the output failed");
  }
}

void NoFlush(png_structp) {}

// One row of premultiplied pixel words as straight RGB (or RGBA) bytes.
void StraightRow(const uint32_t *APixels, png_uint_32 AWidth, int AChannels, uint8_t *AOut) {
  for (png_uint_32 x = 0; x < AWidth; ++x) {
    const TKDNStraightColor c = KDNUnpackPixel(APixels[x]);
    uint8_t *p = AOut + static_cast<size_t>(AChannels) * x;
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
    if (AChannels == 4) p[3] = c.A;
  }
}

// The rows are made one at a time from the pixel words, so that the picture is never held a
// second time beside them.
void WriteBody(png_structp APng, png_infop AInfo, const uint32_t *APixels, png_uint_32 AWidth, png_uint_32 AHeight,
               int AChannels, const TKDNPngOptions &AOptions, uint8_t *ARow) {
  png_set_IHDR(APng, AInfo, AWidth, AHeight, 8, AChannels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(APng, AOptions.Level);
  png_set_filter(APng, PNG_FILTER_TYPE_BASE, AOptions.Filter ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
  png_write_info(APng, AInfo);
  for (png_uint_32 y = 0; y < AHeight; ++y) {
    StraightRow(APixels + static_cast<size_t>(AWidth) * y, AWidth, AChannels, ARow);
    png_write_row(APng, ARow);
  }
  png_write_end(APng, AInfo);
}

// libpng leaves by longjmp on an error: this frame changes nothing after setjmp, and the writing
// happens in a frame of its own.
bool WriteRows(png_structp APng, png_infop AInfo, const uint32_t *APixels, png_uint_32 AWidth, png_uint_32 AHeight,
               int AChannels, const TKDNPngOptions &AOptions, uint8_t *ARow) {
  if (setjmp(png_jmpbuf(APng))) return false;
  WriteBody(APng, AInfo, APixels, AWidth, AHeight, AChannels, AOptions, ARow);
  return true;
}

struct WriteGuard {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~WriteGuard() { png_destroy_write_struct(&Png, &Info); }
};

}  // namespace

void KDNEncodePNG(const uint32_t *APixels, int AWidth, int AHeight, const TKDNPngOptions &AOptions,
                  const std::function<void(const uint8_t *AData, size_t ACount)> &AWrite) {
  if (!APixels || AWidth < 1 || AHeight < 1) throw Exception("Cannot save an empty bitmap as PNG");
  const size_t count = static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight);
  const bool opaque = std::all_of(APixels, APixels + count, [](uint32_t p) { return (p >> 24) == 0xFF; });
  const int channels = opaque ? 3 : 4;
  std::vector<uint8_t> row(static_cast<size_t>(AWidth) * channels);
  TPngSink sink{&AWrite, nullptr};
  WriteGuard guard;
  guard.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (guard.Png == nullptr) throw Exception("Invalid PNG picture: out of memory");
  guard.Info = png_create_info_struct(guard.Png);
  if (guard.Info == nullptr) throw Exception("Invalid PNG picture: out of memory");
  png_set_write_fn(guard.Png, &sink, WriteData, NoFlush);
  if (!WriteRows(guard.Png, guard.Info, APixels, static_cast<png_uint_32>(AWidth), static_cast<png_uint_32>(AHeight),
                 channels, AOptions, row.data())) {
    if (sink.Failure) std::rethrow_exception(sink.Failure);
    throw Exception("Invalid PNG picture: cannot be written");
  }
}

TBytes KDNEncodePNG(const uint32_t *APixels, int AWidth, int AHeight, const TKDNPngOptions &AOptions) {
  // One pass into a buffer that grows as libpng writes: a fair guess of the size first (taken as
  // it is written), and each growth asked of the memory budget before it is taken.
  TBytes out;
  if (AWidth > 0 && AHeight > 0) out.reserve(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight) * 3 / 8 + 1024);
  KDNEncodePNG(APixels, AWidth, AHeight, AOptions, [&](const uint8_t *AData, size_t ACount) {
    if (out.size() + ACount > out.capacity()) {
      const size_t capacity = std::max(out.size() + ACount, out.capacity() * 2);
      KDNBudgetReserveLarge(static_cast<int64_t>(capacity));
      out.reserve(capacity);
    }
    out.insert(out.end(), AData, AData + ACount);
  });
  return out;
}

TBytes KDNEncodePNG(const TKDNRasterImage &AImage, const TKDNPngOptions &AOptions) {
  if (AImage.Pixels.size() != static_cast<size_t>(std::max(AImage.Width, 0)) * std::max(AImage.Height, 0))
    throw Exception("Cannot save an empty bitmap as PNG");
  return KDNEncodePNG(AImage.Pixels.data(), AImage.Width, AImage.Height, AOptions);
}

TBytes KDNEncodePNG(const TKDNRasterImage &AImage) {
  return KDNEncodePNG(AImage, TKDNPngOptions{});
}

}  // namespace kdn
