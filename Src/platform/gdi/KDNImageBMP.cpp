// The device-independent bitmap file format, read and written by our own code, and the parts of
// the picture codecs that every format shares.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "foundation/KDNByteOrder.h"
#include "foundation/KDNMemoryBudget.h"
#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"

namespace kdn {

// Throws unless both sides lie in 1..KDNMaxImageSide and the area is at most KDNMaxImagePixels.
// The side tests run first, so the 64-bit product is formed only from sides already bounded.
// SizeAccepted applies the same limits without throwing, so the two must change together.
void KDNCheckImageSize(const char *AFormat, int64_t AWidth, int64_t AHeight) {
  if (AWidth < 1 || AHeight < 1 || AWidth > KDNMaxImageSide || AHeight > KDNMaxImageSide ||
      AWidth * AHeight > KDNMaxImagePixels)
    throw Exception(std::string("Invalid ") + AFormat + " picture: unsupported size " + std::to_string(AWidth) + " x " +
                    std::to_string(AHeight) + " pixels");
}

// Tries 1, 2, 4 and so on up to AMaxFactor and returns the first divisor that brings the picture
// within the size limits, or 0 when none does or a side is below 1. Sides round up, so 1001 pixels
// at factor 2 count as 501 and a side never shrinks to 0.
int KDNImageScaleFactor(int64_t AWidth, int64_t AHeight, int AMaxFactor) {
  if (AWidth < 1 || AHeight < 1) return 0;
  for (int f = 1; f <= AMaxFactor; f *= 2) {
    const int64_t w = (AWidth + f - 1) / f, h = (AHeight + f - 1) / f;
    if (w <= KDNMaxImageSide && h <= KDNMaxImageSide && w * h <= KDNMaxImagePixels) return f;
  }
  return 0;
}

void TKDNRasterImage::Resize(int AWidth, int AHeight) {
  // A large picture is refused before its memory is taken when it would pass the budget of the
  // load or save that decodes it.
  KDNBudgetReserve(int64_t{4} * std::max(AWidth, 0) * std::max(AHeight, 0));
  Width = AWidth;
  Height = AHeight;
  // Earlier content is discarded: every pixel starts as 0, which KDNUnpackPixel reads as fully
  // transparent.
  Pixels.assign(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight), 0u);
}

// An image without pixels counts as opaque. KDNEncodeBMP picks its file layout by this answer.
bool TKDNRasterImage::IsOpaque() const {
  return std::all_of(Pixels.begin(), Pixels.end(), [](uint32_t p) { return (p >> 24) == 0xFF; });
}

// Turns a pixel whose colour is multiplied by its alpha back into straight colour, rounding to
// nearest. With alpha 128 a stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 returns early
// because it would divide by zero, and the cap at 255 covers a channel larger than its alpha.
TKDNStraightColor KDNUnpackPixel(uint32_t APixel) {
  uint8_t a = uint8_t(APixel >> 24);
  uint8_t r = uint8_t(APixel >> 16), g = uint8_t(APixel >> 8), b = uint8_t(APixel);
  if (a == 255) return {r, g, b, a};
  if (a == 0) return {0, 0, 0, 0};
  auto div = [a](uint8_t c) { return uint8_t(std::min(255, (c * 255 + a / 2) / a)); };
  return {div(r), div(g), div(b), a};
}

namespace {

[[noreturn]] void Fail(const std::string &AReason) {
  throw Exception("Invalid BMP picture: " + AReason);
}

uint32_t U32(const uint8_t *p) {
  return KDNGetU32LE(p);
}
uint16_t U16(const uint8_t *p) {
  return KDNGetU16LE(p);
}
int32_t S32(const uint8_t *p) {
  return static_cast<int32_t>(U32(p));
}

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr size_t FileHeaderSize = 14;

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct Channel {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  // Finds the lowest set bit and the length of the unbroken run of ones from there: 0x03E0 gives
  // Shift 5 and Bits 5. A zero mask must return first, since the search for a set bit would find
  // none; the test against 32 keeps a mask that reaches the top bit from shifting by the full
  // width.
  explicit Channel(uint32_t AMask = 0) : Mask(AMask) {
    if (!Mask) return;
    while (!((Mask >> Shift) & 1)) ++Shift;
    while (Shift + Bits < 32 && ((Mask >> (Shift + Bits)) & 1)) ++Bits;
  }
  // Returns AAbsent when the file has no such channel, which lets a missing alpha read as 255 and
  // a missing colour as 0. Narrow channels are scaled with rounding, so the full range is reached:
  // of 5 bits, 31 becomes 255 and 16 becomes (16 * 255 + 15) / 31 = 132.
  uint8_t Get(uint32_t v, uint8_t AAbsent) const {
    if (!Mask) return AAbsent;
    uint32_t c = (v & Mask) >> Shift;
    // Wider channels keep their top 8 bits: a 10-bit 1023 shifts right by 2 to 255.
    if (Bits >= 8) return uint8_t(c >> (Bits - 8));
    uint32_t max = (1u << Bits) - 1;
    return uint8_t((c * 255 + max / 2) / max);
  }
};

struct Header {
  int64_t Width = 0, Height = 0;
  // Set when the file gives a negative height; Height itself is made positive before it is used.
  bool TopDown = false;
  int Bpp = 0;
  uint32_t Compression = BI_RGB;
  uint32_t ColorsUsed = 0;
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  // The masks came from within the header, so none are looked for after it.
  bool HasMasks = false;
  // Stays 0 when the file states no positive resolution or has the 12-byte header, which carries
  // none.
  double DpiX = 0, DpiY = 0;
  size_t InfoSize = 0;
  bool Core = false;  // 12-byte header: 3-byte palette entries
};

}  // namespace

// AInfo must hold the header together with any masks and colour table that follow it, because the
// file header built here says the pixels start right after AInfoSize bytes.
TKDNRasterImage KDNDecodeDIB(const uint8_t *AInfo, size_t AInfoSize, const uint8_t *ABits, size_t ABitsSize) {
  // Laid out as a file in memory, so that one checked decoder reads both.
  TBytes file(FileHeaderSize + AInfoSize + ABitsSize);
  file[0] = 'B';
  file[1] = 'M';
  auto put = [&](size_t at, size_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(uint32_t(v) >> (8 * i));
  };
  put(2, file.size());
  put(10, FileHeaderSize + AInfoSize);
  // The size tests keep memcpy from being given a null pointer for an empty part.
  if (AInfoSize) std::memcpy(file.data() + FileHeaderSize, AInfo, AInfoSize);
  if (ABitsSize) std::memcpy(file.data() + FileHeaderSize + AInfoSize, ABits, ABitsSize);
  return KDNDecodeBMP(file.data(), file.size());
}

// Reads the header, then masks, then colour table, with pos moving past each, and finally the
// pixels by run-length or plain rows. Each part is checked against the bytes left before it is
// read, and bad input ends in an exception, not a partial picture.
TKDNRasterImage KDNDecodeBMP(const uint8_t *AData, size_t ASize) {
  // 26 bytes are the file header plus the shortest information header, so the size field and all
  // 12-byte header fields can be read without another check.
  if (ASize < FileHeaderSize + 12 || AData[0] != 'B' || AData[1] != 'M') Fail("no bitmap file header");
  const uint32_t offBits = U32(AData + 10);
  const uint8_t *info = AData + FileHeaderSize;
  const size_t avail = ASize - FileHeaderSize;
  Header h;
  h.InfoSize = U32(info);
  if (h.InfoSize == 12) {
    h.Core = true;
    h.Width = U16(info + 4);
    h.Height = static_cast<int16_t>(U16(info + 6));
    h.Bpp = U16(info + 10);
  } else if (h.InfoSize >= 40 && h.InfoSize <= 124) {
    if (avail < h.InfoSize) Fail("the header is cut short");
    h.Width = S32(info + 4);
    h.Height = S32(info + 8);
    h.Bpp = U16(info + 14);
    h.Compression = U32(info + 16);
    int32_t ppmX = S32(info + 24), ppmY = S32(info + 28);
    // Pixels per metre to pixels per inch: 3780 gives about 96.01.
    if (ppmX > 0) h.DpiX = ppmX * 0.0254;
    if (ppmY > 0) h.DpiY = ppmY * 0.0254;
    h.ColorsUsed = U32(info + 32);
    // Headers of 52 bytes and more hold the red, green and blue masks at offset 40; from 56 bytes
    // on the alpha mask follows at 52.
    if (h.InfoSize >= 52) {
      for (int i = 0; i < 3; ++i) h.Masks[i] = U32(info + 40 + 4 * i);
      h.HasMasks = true;
    }
    if (h.InfoSize >= 56) h.Masks[3] = U32(info + 52);
  } else {
    Fail("unknown header size " + std::to_string(h.InfoSize));
  }
  if (h.Height < 0) {
    h.TopDown = true;
    // Height is 64 bits wide, so even the lowest 32-bit value can be negated.
    h.Height = -h.Height;
  }
  // Must come after the sign is removed and before Resize, which takes int sides and allocates for
  // them.
  KDNCheckImageSize("BMP", h.Width, h.Height);

  size_t pos = FileHeaderSize + h.InfoSize;
  const bool bitfields = h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS;
  if (bitfields && !h.HasMasks) {
    // A 40-byte header keeps its masks right after it.
    int n = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
    if (ASize < pos + 4 * n) Fail("the colour masks are cut short");
    for (int i = 0; i < n; ++i) h.Masks[i] = U32(AData + pos + 4 * i);
    pos += 4 * n;
  }
  switch (h.Compression) {
    case BI_RGB:
      if (h.Bpp != 1 && h.Bpp != 4 && h.Bpp != 8 && h.Bpp != 16 && h.Bpp != 24 && h.Bpp != 32)
        Fail("unsupported bit depth " + std::to_string(h.Bpp));
      break;
    case BI_RLE8:
      if (h.Bpp != 8) Fail("run-length 8 needs 8 bits per pixel");
      break;
    case BI_RLE4:
      if (h.Bpp != 4) Fail("run-length 4 needs 4 bits per pixel");
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (h.Bpp != 16 && h.Bpp != 32) Fail("colour masks need 16 or 32 bits per pixel");
      break;
    default:
      Fail("unsupported compression " + std::to_string(h.Compression));
  }
  if ((h.Compression == BI_RLE8 || h.Compression == BI_RLE4) && h.TopDown)
    Fail("a run-length bitmap cannot be top-down");

  // Colour table.
  std::array<uint32_t, 256> palette;
  // Indexes beyond the file's table show opaque black. With 256 entries in place, no byte taken
  // from the pixels can index outside the array.
  palette.fill(0xFF000000u);
  if (h.Bpp <= 8) {
    // A count of 0 means the full table for the depth, 16 entries at 4 bits per pixel.
    size_t entries = h.ColorsUsed ? h.ColorsUsed : (size_t(1) << h.Bpp);
    if (entries > 256) Fail("too many palette entries");
    size_t entrySize = h.Core ? 3 : 4;
    if (ASize < pos + entries * entrySize) Fail("the colour table is cut short");
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t *e = AData + pos + i * entrySize;
      // Entries are stored blue, green, red; the fourth byte of the longer entries is ignored.
      palette[i] = KDNPackPixel(e[2], e[1], e[0]);
    }
    pos += entries * entrySize;
  }
  // The pixels start at the offset the file header gives; writers that leave it 0 put them right
  // after the colour table.
  size_t pixOff = offBits ? offBits : pos;
  if (pixOff >= ASize) Fail("no pixel data");
  const uint8_t *pix = AData + pixOff;
  const size_t pixAvail = ASize - pixOff;

  TKDNRasterImage img;
  img.Resize(static_cast<int>(h.Width), static_cast<int>(h.Height));
  img.DpiX = h.DpiX;
  img.DpiY = h.DpiY;
  const int w = img.Width, ht = img.Height;
  // Maps a row in file order to a row of the image, whose first row is the top one. In a bottom-up
  // file of 10 rows, file row 0 lands in row 9.
  auto rowOf = [&](int fileRow) { return h.TopDown ? fileRow : ht - 1 - fileRow; };

  if (h.Compression == BI_RLE8 || h.Compression == BI_RLE4) {
    // Pixels an escape skips keep the first palette colour, as the system draws them.
    std::fill(img.Pixels.begin(), img.Pixels.end(), palette[0]);
    size_t i = 0;
    int x = 0, y = 0;  // y counts file rows from the bottom
    auto put = [&](int idx) {
      // Pixels beyond the right edge are dropped rather than wrapped: only an end-of-line or a
      // move escape changes the row.
      if (x >= w) return;
      if (y < ht) img.Pixels[size_t(rowOf(y)) * w + x] = palette[size_t(idx) & 0xFF];
      ++x;
    };
    const bool four = h.Compression == BI_RLE4;
    // Ends at the end-of-bitmap code or once y passes the last row, so data that fills all rows
    // and ends its last line needs no end code.
    while (y < ht) {
      if (i + 2 > pixAvail) Fail("the run-length data is cut short");
      uint8_t n = pix[i], v = pix[i + 1];
      i += 2;
      if (n) {
        // A run of n pixels; at 4 bits the two halves of v alternate, high half first, so count 5
        // with value 0x12 gives 1, 2, 1, 2, 1.
        for (int k = 0; k < n; ++k) put(four ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
      } else if (v == 0) {
        x = 0;
        ++y;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        if (i + 2 > pixAvail) Fail("the run-length data is cut short");
        // Clamped to the width so that repeated moves cannot make x grow without bound.
        x = std::min(x + pix[i], w);
        y += pix[i + 1];
        i += 2;
      } else {
        // Literal pixels, padded to an even number of bytes: 5 pixels at 4 bits take 3 bytes and
        // occupy 4. The padding has to be skipped too, or the next pair would be read out of step.
        size_t bytes = four ? (v + 1) / 2 : v;
        size_t padded = (bytes + 1) & ~size_t(1);
        if (i + padded > pixAvail) Fail("the run-length data is cut short");
        for (int k = 0; k < v; ++k)
          put(four ? ((k & 1) ? (pix[i + k / 2] & 0x0F) : (pix[i + k / 2] >> 4)) : pix[i + k]);
        i += padded;
      }
    }
    return img;
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, hence 16 bytes. The single check
  // below covers every row read after it.
  const uint64_t stride = ((uint64_t(w) * h.Bpp + 31) / 32) * 4;
  if (stride * uint64_t(ht) > pixAvail) Fail("the pixel data is cut short");
  Channel red, green, blue, alpha;
  if (h.Bpp == 16 || h.Bpp == 32) {
    if (bitfields) {
      red = Channel(h.Masks[0]);
      green = Channel(h.Masks[1]);
      blue = Channel(h.Masks[2]);
      alpha = Channel(h.Masks[3]);
    } else if (h.Bpp == 16) {
      // Without masks, 16-bit pixels hold 5 bits per channel and the top bit is ignored.
      red = Channel(0x7C00);
      green = Channel(0x03E0);
      blue = Channel(0x001F);
    } else {
      red = Channel(0x00FF0000);
      green = Channel(0x0000FF00);
      blue = Channel(0x000000FF);
    }
  }
  // A plain 32-bit bitmap has an unused fourth byte; files that fill it mean it as alpha.
  bool rgbAlpha = false;
  // One nonzero fourth byte anywhere makes the whole picture use alpha, so its pixels with 0 there
  // become transparent. If all are 0, alpha keeps its empty mask and every pixel is opaque.
  if (h.Bpp == 32 && h.Compression == BI_RGB) {
    for (int y = 0; y < ht && !rgbAlpha; ++y)
      for (int x = 0; x < w; ++x)
        if (pix[y * stride + 4 * size_t(x) + 3]) {
          rgbAlpha = true;
          break;
        }
    if (rgbAlpha) alpha = Channel(0xFF000000u);
  }
  for (int fy = 0; fy < ht; ++fy) {
    const uint8_t *src = pix + fy * stride;
    uint32_t *dst = img.Pixels.data() + size_t(rowOf(fy)) * w;
    for (int x = 0; x < w; ++x) {
      switch (h.Bpp) {
        case 1:
          // The leftmost pixel is the highest bit: x = 0 reads bit 7, x = 7 bit 0.
          dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
          break;
        case 8:
          dst[x] = palette[src[x]];
          break;
        case 24:
          dst[x] = KDNPackPixel(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
          break;
        default: {
          uint32_t v = h.Bpp == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
          dst[x] = KDNPackPixel(red.Get(v, 0), green.Get(v, 0), blue.Get(v, 0), alpha.Get(v, 255));
        }
      }
    }
  }
  return img;
}

// Opaque images become 24-bit rows under a 40-byte header; others become 32-bit rows under a
// 108-byte header whose masks name the alpha channel. Colours are written straight, through
// KDNUnpackPixel.
TBytes KDNEncodeBMP(const TKDNRasterImage &AImage) {
  if (AImage.Width < 1 || AImage.Height < 1) throw Exception("Cannot save an empty bitmap as BMP");
  const bool opaque = AImage.IsOpaque();
  const uint32_t infoSize = opaque ? 40 : 108;
  const uint32_t bpp = opaque ? 24 : 32;
  // Three 24-bit pixels take 9 bytes and a row of 12.
  const uint32_t stride = ((AImage.Width * bpp + 31) / 32) * 4;
  const uint32_t imageSize = stride * AImage.Height;
  const uint32_t offBits = 14 + infoSize;
  TBytes b;
  b.reserve(offBits + imageSize);
  b.push_back('B');
  b.push_back('M');
  Append32(b, offBits + imageSize);
  Append32(b, 0);
  Append32(b, offBits);
  Append32(b, infoSize);
  Append32(b, uint32_t(AImage.Width));
  Append32(b, uint32_t(AImage.Height));  // bottom-up
  Append16(b, 1);
  Append16(b, bpp);
  Append32(b, opaque ? BI_RGB : BI_BITFIELDS);
  Append32(b, imageSize);
  // An unknown resolution is written as 96 per inch, which is 3780 per metre after rounding.
  auto ppm = [](double dpi) { return uint32_t((dpi > 0 ? dpi : 96.0) / 0.0254 + 0.5); };
  Append32(b, ppm(AImage.DpiX));
  Append32(b, ppm(AImage.DpiY));
  Append32(b, 0);
  Append32(b, 0);
  if (!opaque) {
    // These fields must add up to the 108 bytes announced: 40 so far, 16 of masks, 4 of colour
    // space and 48 of zeros.
    Append32(b, 0x00FF0000);
    Append32(b, 0x0000FF00);
    Append32(b, 0x000000FF);
    Append32(b, 0xFF000000);
    Append32(b, 0x73524742);          // 'sRGB' colour space
    b.resize(b.size() + 36 + 12, 0);  // end points and gamma, unused for sRGB
  }
  for (int y = AImage.Height - 1; y >= 0; --y) {
    size_t start = b.size();
    for (int x = 0; x < AImage.Width; ++x) {
      TKDNStraightColor c = KDNUnpackPixel(AImage.At(x, y));
      b.push_back(c.B);
      b.push_back(c.G);
      b.push_back(c.R);
      if (!opaque) b.push_back(c.A);
    }
    // Pads the row with zeros to the stride that the sizes in the header were computed from.
    b.resize(start + stride, 0);
  }
  return b;
}

// ---- A picture's size from its header: measuring a picture (layout, writers that state its
// size) needs no pixels. Only a size the decoder would accept is given; any doubt gives none and
// the caller decodes.

namespace {

uint16_t BigEndian16(const uint8_t *p) {
  return uint16_t((p[0] << 8) | p[1]);
}
uint32_t BigEndian32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool SizeAccepted(int64_t AWidth, int64_t AHeight) {
  return AWidth >= 1 && AHeight >= 1 && AWidth <= KDNMaxImageSide && AHeight <= KDNMaxImageSide &&
         AWidth * AHeight <= KDNMaxImagePixels;
}

// The signature, then the IHDR chunk, which must come first.
bool SizeOfPng(const uint8_t *P, size_t N, int64_t &W, int64_t &H) {
  // 24 bytes reach to the end of the height. The signature was already matched when KDNRasterSize
  // chose this reader.
  if (N < 24 || std::memcmp(P + 12, "IHDR", 4) != 0) return false;
  W = BigEndian32(P + 16);
  H = BigEndian32(P + 20);
  return true;
}

// The first start-of-frame segment. The decoder gives the frame's size unscaled.
bool SizeOfJpeg(const uint8_t *P, size_t N, int64_t &W, int64_t &H) {
  // Starts after the two-byte start-of-image marker and hops from segment to segment by their
  // lengths.
  size_t at = 2;
  while (at + 4 <= N) {
    if (P[at] != 0xFF) return false;
    const uint8_t marker = P[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no segment
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end, or pixels before any frame
    const size_t length = BigEndian16(P + at + 2);
    // The length counts its own two bytes, so a smaller one is malformed.
    if (length < 2) return false;
    // C4, C8 and CC lie in the frame range but do not start a frame.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > N) return false;
      // Height comes before width, after the length and one precision byte.
      H = BigEndian16(P + at + 5);
      W = BigEndian16(P + at + 7);
      return true;
    }
    at += 2 + length;
  }
  return false;
}

// The logical screen; a GIF that leaves it 0 takes its first frame's size, found by decoding.
bool SizeOfGif(const uint8_t *P, size_t N, int64_t &W, int64_t &H) {
  if (N < 10) return false;
  W = KDNGetU16LE(P + 6);
  H = KDNGetU16LE(P + 8);
  return W > 0 && H > 0;
}

// The information header after the 14-byte file header; a negative height is a top-down bitmap.
bool SizeOfBmp(const uint8_t *P, size_t N, int64_t &W, int64_t &H) {
  if (N < 14 + 12) return false;
  const uint8_t *info = P + 14;
  const uint32_t size = KDNGetU32LE(info);
  if (size == 12) {
    W = KDNGetU16LE(info + 4);
    H = static_cast<int16_t>(KDNGetU16LE(info + 6));
  } else if (size >= 40 && size <= 124 && N >= 14 + size) {
    W = static_cast<int32_t>(KDNGetU32LE(info + 4));
    H = static_cast<int32_t>(KDNGetU32LE(info + 8));
  } else {
    return false;
  }
  if (H < 0) H = -H;
  return true;
}

// The image width and length tags of the first directory (classic TIFF, either byte order).
bool SizeOfTiff(const uint8_t *P, size_t N, int64_t &W, int64_t &H) {
  if (N < 8) return false;
  const bool big = P[0] == 'M';
  auto u16 = [&](size_t at) { return big ? BigEndian16(P + at) : KDNGetU16LE(P + at); };
  auto u32 = [&](size_t at) { return big ? BigEndian32(P + at) : KDNGetU32LE(P + at); };
  const size_t dir = u32(4);
  // The offset must lie past the 8-byte header and leave room for the entry count.
  if (dir < 8 || dir > N - 2) return false;
  const size_t count = u16(dir);
  // Dividing the room left by the 12 bytes of an entry ensures that every entry read in the loop
  // lies inside the data.
  if (count > (N - dir - 2) / 12) return false;
  // A tag that is not found leaves its side 0, which KDNRasterSize refuses.
  W = H = 0;
  // A tag given twice counts the first time, as the decoder counts it.
  bool seenW = false, seenH = false;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = dir + 2 + 12 * i;
    const uint16_t tag = u16(e), type = u16(e + 2);
    if ((tag != 256 && tag != 257) || u32(e + 4) != 1 || (tag == 256 ? seenW : seenH)) continue;
    const int64_t value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : -1;
    if (value < 0) return false;
    (tag == 256 ? W : H) = value;
    (tag == 256 ? seenW : seenH) = true;
  }
  return true;
}

}  // namespace

// Picks the header reader by the detected type, then applies the decoder's limits. AWidth and
// AHeight are written only on success.
bool KDNRasterSize(const uint8_t *AData, size_t ASize, int &AWidth, int &AHeight) {
  if (!AData) return false;
  int64_t w = 0, h = 0;
  bool known = false, scaled = false;
  switch (KDNRasterTypeFromBytes(AData, ASize)) {
    case aptPNG:
      known = SizeOfPng(AData, ASize, w, h);
      // Marks the formats whose oversized pictures are still accepted if a scale factor up to
      // KDNMaxImageScaleFactor makes them fit; the size returned is then the unscaled one.
      scaled = true;
      break;
    case aptJPG:
      known = SizeOfJpeg(AData, ASize, w, h);
      scaled = true;
      break;
    case aptGIF:
      known = SizeOfGif(AData, ASize, w, h);
      break;
    case aptBMP:
      known = SizeOfBmp(AData, ASize, w, h);
      break;
    case aptTIF:
      known = SizeOfTiff(AData, ASize, w, h);
      break;
    default:
      break;
  }
  // A larger picture these decoders make smaller keeps the size it tells.
  if (!known || !(SizeAccepted(w, h) || (scaled && w <= INT32_MAX && h <= INT32_MAX &&
                                         KDNImageScaleFactor(w, h, KDNMaxImageScaleFactor) > 0)))
    return false;
  AWidth = static_cast<int>(w);
  AHeight = static_cast<int>(h);
  return true;
}

}  // namespace kdn
