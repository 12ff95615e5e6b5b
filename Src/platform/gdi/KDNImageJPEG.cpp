// JPEG through libjpeg(-turbo). Its errors jump back to the set-jump point; every C++ object of
// the decoding functions is made before that point, so the jump skips no destructor.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/KDNMemoryBudget.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {

struct ErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// Enough scans for any real progressive file; crafted files with endless scans stop here.
constexpr int MaxScans = 1000;

void OnError(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings about damaged data are tolerated, as other readers do, except running out of data:
// a picture cut short is refused.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    cinfo->err->error_exit(cinfo);
  }
}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans) {
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    std::snprintf(err->Message, sizeof err->Message, "more than %d scans", MaxScans);
    std::longjmp(err->Jump, 1);
  }
}

// The whole picture's coefficients: per component, its blocks of 8 x 8 (its share of the
// picture by its sampling, rounded up to whole blocks and to its sampling's groups of blocks), 64
// coefficients of two bytes each.
int64_t CoefficientBytes(JDIMENSION AWidth, JDIMENSION AHeight, int AComponents, const jpeg_component_info *AInfo) {
  int maxH = 1, maxV = 1;
  for (int i = 0; i < AComponents; ++i) {
    maxH = std::max(maxH, AInfo[i].h_samp_factor);
    maxV = std::max(maxV, AInfo[i].v_samp_factor);
  }
  int64_t total = 0;
  for (int i = 0; i < AComponents; ++i) {
    const int64_t h = std::max(AInfo[i].h_samp_factor, 1), v = std::max(AInfo[i].v_samp_factor, 1);
    int64_t across = (int64_t{AWidth} * h + 8 * maxH - 1) / (8 * maxH);
    int64_t down = (int64_t{AHeight} * v + 8 * maxV - 1) / (8 * maxV);
    across = (across + h - 1) / h * h;
    down = (down + v - 1) / v * v;
    total += across * down * int64_t{DCTSIZE2} * int64_t{sizeof(JCOEF)};
  }
  return total;
}

}  // namespace

namespace {

// Reads the header of the bytes and sets the decoding up as KDNDecodeJPEG decodes (its scale,
// its colours), refusing what it refuses before any pixel: a size beyond the limits, or the
// coefficients of a picture of several scans beyond theirs (counted in the memory budget). Errors
// jump to ERR's point; no C++ object lives here.
void StartDecoding(jpeg_decompress_struct &cinfo, ErrorManager &err, jpeg_progress_mgr &progress,
                   const uint8_t *AData, size_t ASize) {
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  if (ASize == 0) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
  jpeg_mem_src(&cinfo, AData, static_cast<unsigned long>(ASize));
  jpeg_read_header(&cinfo, TRUE);
  // A picture larger than the decoders keep is decoded smaller while it is decoded.
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(
      std::max(KDNImageScaleFactor(cinfo.image_width, cinfo.image_height, KDNMaxImageScaleFactor), 1));
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.image_width < 1 || cinfo.image_height < 1 || cinfo.output_width > JDIMENSION(KDNMaxImageSide) ||
      cinfo.output_height > JDIMENSION(KDNMaxImageSide) ||
      int64_t(cinfo.output_width) * cinfo.output_height > KDNMaxImagePixels) {
    std::snprintf(err.Message, sizeof err.Message, "unsupported size %u x %u pixels", cinfo.image_width,
                  cinfo.image_height);
    std::longjmp(err.Jump, 1);
  }
  // A picture of several scans (progressive) keeps the coefficients of the whole picture, at full
  // size whatever the scale, until its last scan: that memory is bounded and counted before any is
  // taken, and libjpeg may take no more for it than counted.
  if (jpeg_has_multiple_scans(&cinfo)) {
    const int64_t coefficients =
        CoefficientBytes(cinfo.image_width, cinfo.image_height, cinfo.num_components, cinfo.comp_info);
    if (coefficients > KDNMaxJpegCoefficientBytes) {
      std::snprintf(err.Message, sizeof err.Message, "unsupported size %u x %u pixels in several scans",
                    cinfo.image_width, cinfo.image_height);
      std::longjmp(err.Jump, 1);
    }
    try {
      KDNBudgetReserve(coefficients);
    } catch (...) {
      jpeg_destroy_decompress(&cinfo);
      throw;
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(coefficients + (int64_t{16} << 20));
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
}

void StartErrors(jpeg_decompress_struct &cinfo, ErrorManager &err, jpeg_progress_mgr &progress) {
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = OnError;
  err.Pub.emit_message = OnMessage;
  err.Message[0] = 0;
  progress.progress_monitor = OnProgress;
}

}  // namespace

bool KDNJpegDecodes(const uint8_t *AData, size_t ASize) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  StartErrors(cinfo, err, progress);
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  StartDecoding(cinfo, err, progress, AData, ASize);
  // Sets the tables up as the pixels would be read (each scan's Huffman and quantisation tables,
  // the colour conversion); a picture of several scans is read through its last scan here, all
  // but its pixels.
  jpeg_start_decompress(&cinfo);
  bool sure = jpeg_has_multiple_scans(&cinfo);
  if (!sure) {
    // One scan: its coded data runs to the end marker, with only stuffed bytes and restart
    // markers on the way, so the rows read will not run out of data (a picture cut short is
    // refused). Anything else between is left to the decoding itself.
    const uint8_t *p = cinfo.src->next_input_byte;
    const uint8_t *const end = p + cinfo.src->bytes_in_buffer;
    while ((p = static_cast<const uint8_t *>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)))) && end - p > 1) {
      const uint8_t m = p[1];
      if (m == 0xFF) {
        ++p;
      } else if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) {
        p += 2;
      } else {
        sure = m == 0xD9;
        break;
      }
    }
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return sure;
}

TKDNRasterImage KDNDecodeJPEG(const uint8_t *AData, size_t ASize) {
  TKDNRasterImage img;
  std::vector<uint8_t> row;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  StartErrors(cinfo, err, progress);
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw Exception(std::string("Invalid JPEG picture: ") + err.Message);
  }
  StartDecoding(cinfo, err, progress, AData, ASize);
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  img.Resize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  if (cinfo.density_unit == 1) {
    img.DpiX = cinfo.X_density;
    img.DpiY = cinfo.Y_density;
  } else if (cinfo.density_unit == 2) {
    img.DpiX = cinfo.X_density * 2.54;
    img.DpiY = cinfo.Y_density * 2.54;
  }
  row.resize(size_t(cinfo.output_width) * 4);
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, rows, 1);
    uint32_t *dst = img.Pixels.data() + size_t(y) * img.Width;
    for (int x = 0; x < img.Width; ++x) {
      const uint8_t *p = row.data() + 4 * x;
      if (cmyk) {
        // Files with the Adobe marker store CMYK inverted, which is how nearly all are written.
        int c = p[0], m = p[1], yy = p[2], k = p[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          yy = 255 - yy;
          k = 255 - k;
        }
        dst[x] = KDNPackPixel(uint8_t(c * k / 255), uint8_t(m * k / 255), uint8_t(yy * k / 255));
      } else {
        dst[x] = KDNPackPixel(p[2], p[1], p[0]);
      }
    }
  }
  // The trailing end marker is not needed for the pixels; files without it still load.
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return img;
}

TBytes KDNEncodeJPEG(const TKDNRasterImage &AImage, int AQuality) {
  if (AImage.Width < 1 || AImage.Height < 1) throw Exception("Cannot save an empty bitmap as JPEG");
  std::vector<uint8_t> row(size_t(AImage.Width) * 3);
  TBytes out;
  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = OnError;
  err.Message[0] = 0;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    throw Exception(std::string("Cannot write JPEG picture: ") + err.Message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(AImage.Width);
  cinfo.image_height = static_cast<JDIMENSION>(AImage.Height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, AQuality, TRUE);
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(AImage.DpiX > 0 ? AImage.DpiX + 0.5 : 96);
  cinfo.Y_density = static_cast<UINT16>(AImage.DpiY > 0 ? AImage.DpiY + 0.5 : 96);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < AImage.Width; ++x) {
      // Premultiplied colour over white paper: colour + (255 - alpha).
      uint32_t p = AImage.At(x, y);
      uint32_t rest = 255 - (p >> 24);
      row[3 * x] = uint8_t(((p >> 16) & 0xFF) + rest);
      row[3 * x + 1] = uint8_t(((p >> 8) & 0xFF) + rest);
      row[3 * x + 2] = uint8_t((p & 0xFF) + rest);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  out.assign(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace kdn
