#include <gtest/gtest.h>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ChildPeak.h"
#include "TestSupport.h"
#include "foundation/KDNMemoryBudget.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"

using namespace kdn;

namespace {

using Decoder = TKDNRasterImage (*)(const uint8_t *, size_t);

TBytes Fixture(const std::string &name) {
  std::string s = kdn::test::ReadFileBytes(kdn::test::DataFile("images/" + name));
  return TBytes(s.begin(), s.end());
}

TKDNRasterImage Decode(Decoder d, const TBytes &b) {
  return d(b.data(), b.size());
}

// The 4 x 2 test picture: red, green, blue, white over black, brown, yellow, sky blue.
constexpr uint32_t Opaque[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                0xFF000000, 0xFF804020, 0xFFFFFF00, 0xFF0080FF};
// The same with a transparent second row: alpha 0, 128, 255, 64 (colours premultiplied).
constexpr uint32_t Alpha[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                               0x00000000, 0x80402010, 0xFFFFFF00, 0x40002040};
// GIF has one transparent colour: alpha is all or nothing.
constexpr uint32_t GifAlpha[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                  0x00000000, 0xFF804020, 0xFFFFFF00, 0x00000000};
constexpr uint32_t Mono[8] = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                              0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000};
constexpr uint32_t Grey[4] = {0xFF363636, 0xFFB6B6B6, 0xFF121212, 0xFFFFFFFF};

struct LosslessCase {
  const char *File;
  Decoder Decode;
  const uint32_t *Pixels;
  int Count;  // pixels compared, row by row from the top left
};

const LosslessCase LosslessCases[] = {
    {"bmp24.bmp", KDNDecodeBMP, Opaque, 8},         {"bmp4.bmp", KDNDecodeBMP, Opaque, 8},
    {"bmp8rle.bmp", KDNDecodeBMP, Opaque, 8},       {"bmp1.bmp", KDNDecodeBMP, Mono, 8},
    {"bmp32a.bmp", KDNDecodeBMP, Alpha, 8},         {"rgb.png", KDNDecodePNG, Opaque, 8},
    {"rgba.png", KDNDecodePNG, Alpha, 8},           {"palette.png", KDNDecodePNG, Opaque, 8},
    {"interlaced.png", KDNDecodePNG, Alpha, 8},     {"gray16.png", KDNDecodePNG, Grey, 4},
    {"transparent.gif", KDNDecodeGIF, GifAlpha, 8}, {"animated.gif", KDNDecodeGIF, Opaque, 8},
    {"plain.tif", KDNDecodeTIFF, Opaque, 8},        {"lzw.tif", KDNDecodeTIFF, Opaque, 8},
    {"rgba.tif", KDNDecodeTIFF, Alpha, 8},          {"gray.tif", KDNDecodeTIFF, Grey, 4},
};

}  // namespace

TEST(ImageCodecs, LosslessFixturesDecodeToTheirPixels) {
  for (const auto &c : LosslessCases) {
    SCOPED_TRACE(c.File);
    TKDNRasterImage img = Decode(c.Decode, Fixture(c.File));
    ASSERT_EQ(img.Width, 4);
    ASSERT_EQ(img.Height, 2);
    for (int i = 0; i < c.Count; ++i) EXPECT_EQ(img.At(i % 4, i / 4), c.Pixels[i]) << "pixel " << i;
  }
}

TEST(ImageCodecs, InterlacedGifRowsComeOutInOrder) {
  // 2 x 9: row y is grey 25 * y on the left and 255 - 25 * y on the right.
  TKDNRasterImage img = Decode(KDNDecodeGIF, Fixture("interlaced.gif"));
  ASSERT_EQ(img.Width, 2);
  ASSERT_EQ(img.Height, 9);
  for (int y = 0; y < 9; ++y) {
    uint32_t l = 25u * y, r = 255u - 25u * y;
    EXPECT_EQ(img.At(0, y), 0xFF000000u | l << 16 | l << 8 | l) << y;
    EXPECT_EQ(img.At(1, y), 0xFF000000u | r << 16 | r << 8 | r) << y;
  }
}

TEST(ImageCodecs, JpegFixturesDecodeCloseToTheirColours) {
  // 16 x 8: the left block red, the right block blue (grey: the luminance of red).
  struct Case {
    const char *File;
    uint32_t Left, Right;
  } cases[] = {
      {"baseline.jpg", 0xFFFF0000, 0xFF0000FF},
      {"progressive.jpg", 0xFFFF0000, 0xFF0000FF},
      {"cmyk.jpg", 0xFFFF0000, 0xFF0000FF},
      {"gray.jpg", 0xFF363636, 0xFF121212},
  };
  auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 32; s += 8)
      if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 6) return false;
    return true;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File);
    TKDNRasterImage img = Decode(KDNDecodeJPEG, Fixture(c.File));
    ASSERT_EQ(img.Width, 16);
    ASSERT_EQ(img.Height, 8);
    EXPECT_PRED2(near, img.At(3, 3), c.Left);
    EXPECT_PRED2(near, img.At(12, 4), c.Right);
  }
}

TEST(ImageCodecs, EncodersRoundTrip) {
  TKDNRasterImage src;
  src.Resize(4, 2);
  std::copy(std::begin(Alpha), std::end(Alpha), src.Pixels.begin());
  using Encoder = TBytes (*)(const TKDNRasterImage &);
  for (auto [encode, decode] :
       {std::pair<Encoder, Decoder>{KDNEncodeBMP, KDNDecodeBMP}, {KDNEncodePNG, KDNDecodePNG}}) {
    TBytes b = encode(src);
    TKDNRasterImage back = Decode(decode, b);
    ASSERT_EQ(back.Width, 4);
    ASSERT_EQ(back.Height, 2);
    EXPECT_EQ(back.Pixels, src.Pixels);
  }
  // Opaque pictures take the plain 24-bit layout.
  TKDNRasterImage opaque;
  opaque.Resize(4, 2);
  std::copy(std::begin(Opaque), std::end(Opaque), opaque.Pixels.begin());
  TBytes bmp = KDNEncodeBMP(opaque);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(bmp.size(), 54u + 2 * 12);
  EXPECT_EQ(Decode(KDNDecodeBMP, bmp).Pixels, opaque.Pixels);
}

// Every level and filter setting writes a PNG that decodes to the pixels given, opaque or not, of
// rows wider than libpng's own buffers.
TEST(ImageCodecs, PngSettingsRoundTrip) {
  TKDNRasterImage page;
  page.Resize(700, 40);
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x)
      page.Pixels[static_cast<size_t>(y) * page.Width + x] =
          (x / 7 + y) % 5 == 0 ? KDNPackPixel(static_cast<uint8_t>(x), 30, static_cast<uint8_t>(y * 6))
                               : KDNPackPixel(255, 255, 255);
  TKDNRasterImage clear = page;
  clear.Pixels[5] = KDNPackPixel(0, 0, 0, 0);
  for (const TKDNRasterImage *img : {&page, &clear})
    for (int level : {0, 1, 3, 6, 9})
      for (bool filter : {false, true}) {
        SCOPED_TRACE(std::to_string(level) + (filter ? " filtered" : " unfiltered"));
        TBytes b = KDNEncodePNG(*img, TKDNPngOptions{level, filter});
        EXPECT_EQ(Decode(KDNDecodePNG, b).Pixels, img->Pixels);
      }
  EXPECT_EQ(Decode(KDNDecodePNG, KDNEncodePNG(page, KDNPagePngOptions)).Pixels, page.Pixels);
}

TEST(ImageCodecs, JpegEncoderLaysTransparencyOnWhite) {
  TKDNRasterImage src;
  src.Resize(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) src.Pixels[y * 16 + x] = x < 8 ? 0xFFFF0000u : 0u;
  TKDNRasterImage back = Decode(KDNDecodeJPEG, KDNEncodeJPEG(src));
  ASSERT_EQ(back.Width, 16);
  EXPECT_NEAR(int(back.At(12, 4) & 0xFF), 255, 4);         // white, not black
  EXPECT_NEAR(int((back.At(3, 3) >> 16) & 0xFF), 255, 6);  // red stays red
  EXPECT_EQ(back.DpiX, 96);
}

TEST(ImageCodecs, EmptyPicturesAreNotSaved) {
  TKDNRasterImage empty;
  EXPECT_THROW(KDNEncodeBMP(empty), Exception);
  EXPECT_THROW(KDNEncodePNG(empty), Exception);
  EXPECT_THROW(KDNEncodeJPEG(empty), Exception);
}

namespace {

// Runs a decoder and reports how it ended: "ok", the platform exception's message, or "other".
std::string Outcome(Decoder d, const TBytes &b) {
  try {
    d(b.data(), b.size());
    return "ok";
  } catch (const Exception &e) {
    return e.what();
  } catch (...) {
    return "other";
  }
}

struct FormatCase {
  const char *File;
  Decoder Decode;
  const char *Prefix;
};
const FormatCase Formats[] = {
    {"bmp24.bmp", KDNDecodeBMP, "Invalid BMP picture: "},
    {"bmp8rle.bmp", KDNDecodeBMP, "Invalid BMP picture: "},
    {"bmp32a.bmp", KDNDecodeBMP, "Invalid BMP picture: "},
    {"rgba.png", KDNDecodePNG, "Invalid PNG picture: "},
    {"interlaced.png", KDNDecodePNG, "Invalid PNG picture: "},
    {"baseline.jpg", KDNDecodeJPEG, "Invalid JPEG picture: "},
    {"progressive.jpg", KDNDecodeJPEG, "Invalid JPEG picture: "},
    {"animated.gif", KDNDecodeGIF, "Invalid GIF picture: "},
    {"interlaced.gif", KDNDecodeGIF, "Invalid GIF picture: "},
    {"lzw.tif", KDNDecodeTIFF, "Invalid TIFF picture: "},
    {"rgba.tif", KDNDecodeTIFF, "Invalid TIFF picture: "},
};

}  // namespace

TEST(ImageCodecs, CutShortFilesRaiseTheFormatsException) {
  for (const auto &f : Formats) {
    SCOPED_TRACE(f.File);
    TBytes whole = Fixture(f.File);
    for (size_t keep : {size_t(0), size_t(1), size_t(4), whole.size() / 2}) {
      TBytes cut(whole.begin(), whole.begin() + keep);
      std::string outcome = Outcome(f.Decode, cut);
      EXPECT_EQ(outcome.rfind(f.Prefix, 0), 0u) << keep << " bytes: " << outcome;
    }
  }
}

TEST(ImageCodecs, DamagedBytesNeverEscapeAsAnythingButTheException) {
  // Every single-byte damage of the first 64 bytes and a spread of later ones: the decoder may
  // succeed or refuse, but only through Exception (and ASan watches every read).
  for (const auto &f : Formats) {
    SCOPED_TRACE(f.File);
    TBytes whole = Fixture(f.File);
    for (size_t i = 0; i < whole.size(); i += (i < 64 ? 1 : 7))
      for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(whole[i] ^ 0x80)}) {
        TBytes b = whole;
        b[i] = v;
        EXPECT_NE(Outcome(f.Decode, b), "other") << "byte " << i;
      }
  }
}

TEST(ImageCodecs, HostileBitmapHeadersAreRefused) {
  TBytes good = Fixture("bmp24.bmp");
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    TBytes b = good;
    // Checked writes: a fixture shorter than the patch fails the case instead of writing past it.
    for (uint8_t v : bytes) b.at(at++) = v;
    return b;
  };
  struct Case {
    const char *What;
    TBytes Bytes;
    const char *Message;
  } cases[] = {
      {"huge width", with(18, {0xFF, 0xFF, 0xFF, 0x7F}), "Invalid BMP picture: unsupported size 2147483647 x 2 pixels"},
      {"zero width", with(18, {0, 0, 0, 0}), "Invalid BMP picture: unsupported size 0 x 2 pixels"},
      {"most negative height", with(22, {0, 0, 0, 0x80}),
       "Invalid BMP picture: unsupported size 4 x 2147483648 pixels"},
      {"rows beyond the data", with(22, {0, 1, 0, 0}), "Invalid BMP picture: the pixel data is cut short"},
      {"bit depth 7", with(28, {7, 0}), "Invalid BMP picture: unsupported bit depth 7"},
      {"embedded PNG", with(30, {5, 0, 0, 0}), "Invalid BMP picture: unsupported compression 5"},
      {"header size 200", with(14, {200, 0, 0, 0}), "Invalid BMP picture: unknown header size 200"},
      {"pixel offset past the end", with(10, {0xFF, 0xFF, 0, 0}), "Invalid BMP picture: no pixel data"},
      {"not a bitmap", with(0, {'X', 'M'}), "Invalid BMP picture: no bitmap file header"},
  };
  for (const auto &c : cases) EXPECT_EQ(Outcome(KDNDecodeBMP, c.Bytes), c.Message) << c.What;

  // A run-length bitmap that claims a palette larger than 256 entries, or top-down rows.
  TBytes rle = Fixture("bmp8rle.bmp");
  TBytes many = rle;
  many[46] = 0x01;
  many[47] = 0x01;  // 257 colours used
  EXPECT_EQ(Outcome(KDNDecodeBMP, many), "Invalid BMP picture: too many palette entries");
  TBytes topDown = rle;
  for (int i = 22; i < 26; ++i) topDown[i] = 0xFF;  // height -1
  EXPECT_EQ(Outcome(KDNDecodeBMP, topDown), "Invalid BMP picture: a run-length bitmap cannot be top-down");
}

TEST(ImageCodecs, RunLengthEscapesStayInsideThePicture) {
  // Runs longer than a row, deltas past the edges and an absolute run past the end of the row.
  TBytes b = Fixture("bmp8rle.bmp");
  const size_t off = b[10] | (b[11] << 8);
  b.resize(off);
  for (uint8_t x : {uint8_t(200), uint8_t(1),                            // run of 200 pixels of colour 1
                    uint8_t(0),   uint8_t(2), uint8_t(250), uint8_t(0),  // delta far right
                    uint8_t(0),   uint8_t(5), uint8_t(1),   uint8_t(2), uint8_t(3), uint8_t(4),
                    uint8_t(5),   uint8_t(0), uint8_t(0),   uint8_t(2), uint8_t(0), uint8_t(9),  // delta far down
                    uint8_t(0),   uint8_t(1)})
    b.push_back(x);
  TKDNRasterImage img = Decode(KDNDecodeBMP, b);
  EXPECT_EQ(img.Width, 4);
  EXPECT_EQ(img.Height, 2);
}

// Measuring a picture reads its header: the size is the one decoding gives, for every format and
// variant of the fixtures (and a bigger picture of each encoder), and a header that is cut short
// or claims more than the decoders take tells no size, so that the caller decodes.
TEST(ImageCodecs, HeaderSizeIsTheDecodedSize) {
  const std::pair<const char *, Decoder> files[] = {
      {"animated.gif", KDNDecodeGIF},   {"baseline.jpg", KDNDecodeJPEG},    {"bmp1.bmp", KDNDecodeBMP},
      {"bmp24.bmp", KDNDecodeBMP},      {"bmp32a.bmp", KDNDecodeBMP},       {"bmp4.bmp", KDNDecodeBMP},
      {"bmp8rle.bmp", KDNDecodeBMP},    {"cmyk.jpg", KDNDecodeJPEG},        {"gray.jpg", KDNDecodeJPEG},
      {"gray.tif", KDNDecodeTIFF},      {"gray16.png", KDNDecodePNG},       {"interlaced.gif", KDNDecodeGIF},
      {"interlaced.png", KDNDecodePNG}, {"lzw.tif", KDNDecodeTIFF},         {"palette.png", KDNDecodePNG},
      {"plain.tif", KDNDecodeTIFF},     {"progressive.jpg", KDNDecodeJPEG}, {"rgb.png", KDNDecodePNG},
      {"rgba.png", KDNDecodePNG},       {"rgba.tif", KDNDecodeTIFF},        {"transparent.gif", KDNDecodeGIF}};
  std::vector<std::tuple<std::string, TBytes, Decoder>> pictures;
  for (const auto &[file, decode] : files) pictures.emplace_back(file, Fixture(file), decode);
  TKDNRasterImage wide;
  wide.Resize(300, 7);
  for (uint32_t &p : wide.Pixels) p = 0xFF204080;
  pictures.emplace_back("encoded bmp", KDNEncodeBMP(wide), KDNDecodeBMP);
  pictures.emplace_back("encoded png", KDNEncodePNG(wide), KDNDecodePNG);
  pictures.emplace_back("encoded jpg", KDNEncodeJPEG(wide), KDNDecodeJPEG);
  for (const auto &[name, bytes, decode] : pictures) {
    SCOPED_TRACE(name);
    const TKDNRasterImage img = Decode(decode, bytes);
    int w = 0, h = 0;
    ASSERT_TRUE(KDNRasterSize(bytes.data(), bytes.size(), w, h));
    EXPECT_EQ(w, img.Width);
    EXPECT_EQ(h, img.Height);
    // Cut inside the header: no size, and nothing read past the bytes given.
    const size_t cut = name.ends_with("jpg") ? 12 : 8;
    TBytes head(bytes.begin(), bytes.begin() + cut);
    EXPECT_FALSE(KDNRasterSize(head.data(), head.size(), w, h));
  }
  // A PNG header claiming 300000 x 300000 pixels: more than the decoders take, even an eighth of it.
  TBytes huge = KDNEncodePNG(wide);
  for (int i : {16, 20}) {
    huge[i] = 0;
    huge[i + 1] = 0x04;
    huge[i + 2] = 0x93;
    huge[i + 3] = 0xE0;
  }
  int w = 0, h = 0;
  EXPECT_FALSE(KDNRasterSize(huge.data(), huge.size(), w, h));
  EXPECT_FALSE(KDNRasterSize(nullptr, 0, w, h));
}

namespace {

// A PNG of AWidth x AHeight grey pixels, black left of AEdge and white from it, deflated a row at a
// time (the file is small, the picture is not).
TBytes HalvesPng(uint32_t AWidth, uint32_t AHeight, uint32_t AEdge) {
  TBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char *AType, const TBytes &ABody) {
    TBytes c;
    for (int i = 3; i >= 0; --i) c.push_back(uint8_t(ABody.size() >> (8 * i)));
    c.insert(c.end(), AType, AType + 4);
    c.insert(c.end(), ABody.begin(), ABody.end());
    const uLong crc = crc32(crc32(0, nullptr, 0), c.data() + 4, uInt(c.size() - 4));
    for (int i = 3; i >= 0; --i) c.push_back(uint8_t(crc >> (8 * i)));
    out.insert(out.end(), c.begin(), c.end());
  };
  TBytes head;
  for (uint32_t v : {AWidth, AHeight})
    for (int i = 3; i >= 0; --i) head.push_back(uint8_t(v >> (8 * i)));
  head.insert(head.end(), {8, 0, 0, 0, 0});
  chunk("IHDR", head);
  z_stream z{};
  deflateInit(&z, 6);
  TBytes row(AWidth + 1, 0xFF), data(1 << 16);
  std::fill(row.begin() + 1, row.begin() + 1 + AEdge, 0);
  row[0] = 0;
  TBytes idat;
  for (uint32_t y = 0; y <= AHeight; ++y) {
    z.next_in = row.data();
    z.avail_in = y < AHeight ? uInt(row.size()) : 0;
    do {
      z.next_out = data.data();
      z.avail_out = uInt(data.size());
      deflate(&z, y < AHeight ? Z_NO_FLUSH : Z_FINISH);
      idat.insert(idat.end(), data.data(), data.data() + (data.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return out;
}

// A grey JPEG of AWidth x AHeight pixels, black left of AEdge and white from it, written a row at a
// time; in several scans (progressive) when asked, and in colour (three components, the colour ones
// at half size across and down, as encoders write them by default) when asked.
TBytes HalvesJpeg(uint32_t AWidth, uint32_t AHeight, uint32_t AEdge, bool AProgressive = false, bool AColour = false) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = AWidth;
  c.image_height = AHeight;
  c.input_components = AColour ? 3 : 1;
  c.in_color_space = AColour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (AProgressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t{AWidth} * c.input_components, 0xFF);
  std::fill(row.begin(), row.begin() + size_t{AEdge} * c.input_components, 0);
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  TBytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

}  // namespace

// Pictures of more pixels than the decoders keep come out smaller, by the least power of two that
// fits, with their content where it was: before, they were refused and drew as a blank box.
TEST(ImageCodecs, LargePicturesAreDecodedSmaller) {
  const struct {
    uint32_t W, H;
    int OutW, OutH;
  } cases[] = {{8200, 8200, 4100, 4100}, {40000, 100, 20000, 50}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.W << " x " << c.H);
    for (const auto &[bytes, decode] : {std::pair<TBytes, Decoder>{HalvesPng(c.W, c.H, c.W / 2), KDNDecodePNG},
                                        std::pair<TBytes, Decoder>{HalvesJpeg(c.W, c.H, c.W / 2), KDNDecodeJPEG}}) {
      SCOPED_TRACE(decode == KDNDecodePNG ? "PNG" : "JPEG");
      // The picture keeps the size its header tells, for the layout.
      int w = 0, h = 0;
      ASSERT_TRUE(KDNRasterSize(bytes.data(), bytes.size(), w, h));
      EXPECT_EQ(w, int(c.W));
      EXPECT_EQ(h, int(c.H));
      const TKDNRasterImage img = Decode(decode, bytes);
      ASSERT_EQ(img.Width, c.OutW);
      ASSERT_EQ(img.Height, c.OutH);
      // Away from the edge between the halves (JPEG blurs it a little).
      auto grey = [&](int x, int y) { return int(img.At(x, y) & 0xFF); };
      EXPECT_LE(grey(0, 0), 8);
      EXPECT_LE(grey(c.OutW / 2 - 8, c.OutH - 1), 8);
      EXPECT_GE(grey(c.OutW / 2 + 8, c.OutH / 2), 247);
      EXPECT_GE(grey(c.OutW - 1, c.OutH - 1), 247);
    }
  }
}

// A progressive JPEG keeps the coefficients of its whole picture while it decodes, whatever the
// scale it is decoded at: they are bounded before any is taken (a few hundred bytes claiming
// 26347 x 32904 pixels took 5 GB) and count against the memory budget of the load or save.
TEST(ImageCodecs, ProgressiveJpegCoefficientsAreBoundedAndCounted) {
  // The frame header's height and width, in a small progressive file.
  TBytes claimed = HalvesJpeg(64, 64, 32, true);
  const uint8_t frame[] = {0xFF, 0xC2};
  const auto sof = std::search(claimed.begin(), claimed.end(), std::begin(frame), std::end(frame));
  ASSERT_NE(sof, claimed.end());
  const size_t at = static_cast<size_t>(sof - claimed.begin()) + 5;
  claimed[at] = 32904 >> 8, claimed[at + 1] = 32904 & 0xFF, claimed[at + 2] = 26347 >> 8,
  claimed[at + 3] = 26347 & 0xFF;
  EXPECT_EQ(Outcome(KDNDecodeJPEG, claimed),
            "Invalid JPEG picture: unsupported size 26347 x 32904 pixels in several scans");
  // Within the bound, a progressive picture decodes.
  const TBytes progressive = HalvesJpeg(4096, 2048, 2048, true);
  const TKDNRasterImage img = Decode(KDNDecodeJPEG, progressive);
  EXPECT_EQ(img.Width, 4096);
  EXPECT_LE(img.At(0, 0) & 0xFF, 8u);
  EXPECT_GE(img.At(4095, 2047) & 0xFF, 247u);
  // 16 MB of coefficients, under a budget of 8 MB.
  KDNSetMemoryBudget(int64_t{8} << 20);
  {
    const TKDNLoadBudget budget;
    EXPECT_EQ(Outcome(KDNDecodeJPEG, progressive), "The document needs more memory than the limit of 8 MB allows.");
  }
  KDNSetMemoryBudget(0);
}

// A progressive picture too large to keep whole is decoded at half its size (4100 x 4100 pixels,
// 67 MB), but its coefficients are kept at full size until its last scan: 134 MB of them in grey,
// 202 MB in colour. Under a budget between the two the decode is refused before they are taken, so
// the process never grows past the budget; under one that holds both, the picture decodes within
// it. Each decode runs in a child process, whose highest resident size over the whole decode is
// measured.
TEST(ImageCodecs, ProgressiveCoefficientsAreCountedBeforeTheyAreTaken) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour" : "grey");
    const TBytes picture = HalvesJpeg(8200, 8200, 4100, true, colour);
    ASSERT_LT(picture.size(), size_t{4} << 20);
    for (const int64_t budget : {96 * kMiB, 512 * kMiB}) {
      SCOPED_TRACE(::testing::Message() << (budget >> 20) << " MB");
      const test::TChildOutcome child = test::InChildMeasured([&](test::TPeakMeasure &) {
        KDNSetMemoryBudget(budget);
        const TKDNLoadBudget held;
        try {
          const TKDNRasterImage img = KDNDecodeJPEG(picture.data(), picture.size());
          return img.Width == 4100 && img.Height == 4100 && (img.At(100, 100) & 0xFF) <= 8 &&
                         (img.At(4000, 4000) & 0xFF) >= 247
                     ? 0
                     : 2;
        } catch (const EKDNMemoryBudget &e) {
          return std::string(e.what()) == "The document needs more memory than the limit of " +
                                              std::to_string(budget >> 20) + " MB allows."
                     ? 1
                     : 3;
        }
      });
      EXPECT_EQ(child.Code, budget < 128 * kMiB ? 1 : 0) << "1: the budget's error; 0: decoded";
      ASSERT_GE(child.Peak, 0);
      EXPECT_LT(child.Peak, budget) << "the highest growth, " << (child.Peak >> 20) << " MB";
    }
  }
}

// A header claiming a picture far larger than its data can hold is refused before the smaller
// picture's memory is taken; one too large even at an eighth is refused as before.
TEST(ImageCodecs, LargePictureHeadersWithoutTheirDataAreRefused) {
  TBytes small = HalvesPng(16, 16, 8);
  // The width and height of the header, then its check sum made again.
  auto sized = [&](uint32_t AW, uint32_t AH) {
    TBytes b = small;
    for (int i = 0; i < 4; ++i) b[16 + i] = uint8_t(AW >> (8 * (3 - i))), b[20 + i] = uint8_t(AH >> (8 * (3 - i)));
    const uLong crc = crc32(crc32(0, nullptr, 0), b.data() + 12, 17);
    for (int i = 0; i < 4; ++i) b[29 + i] = uint8_t(crc >> (8 * (3 - i)));
    return b;
  };
  for (const auto &[w, h] : {std::pair{60000u, 60000u}, {12000u, 6000u}, {250000u, 250000u}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    const std::string outcome = Outcome(KDNDecodePNG, sized(w, h));
    EXPECT_EQ(outcome.rfind("Invalid PNG picture: ", 0), 0u) << outcome;
  }
}

// Whether a JPEG decodes is told without its pixels where that is certain (a PDF takes the bytes
// as they are): sound pictures of one scan and of several, grey, colour and CMYK, are sure; what
// is not sure is left to decoding. It is never sure of bytes that decoding refuses: every cut and
// every single-byte damage of the fixtures that it calls sure decodes.
TEST(ImageCodecs, JpegDecodesIsSureOnlyOfWhatDecodes) {
  auto sure = [](const TBytes &b) { return KDNJpegDecodes(b.data(), b.size()); };
  for (const char *file : {"baseline.jpg", "progressive.jpg", "gray.jpg", "cmyk.jpg"}) {
    SCOPED_TRACE(file);
    const TBytes whole = Fixture(file);
    EXPECT_TRUE(sure(whole));
    // Without its end marker it still decodes, but whether its data runs to its end is not told.
    ASSERT_GE(whole.size(), 2u);
    ASSERT_EQ(whole[whole.size() - 2], 0xFF);
    ASSERT_EQ(whole[whole.size() - 1], 0xD9);
    const TBytes open(whole.begin(), whole.end() - 2);
    EXPECT_FALSE(sure(open));
    for (size_t keep = 0; keep < whole.size(); keep += (keep < 64 ? 1 : 97)) {
      const TBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
      if (sure(cut)) {
        EXPECT_EQ(Outcome(KDNDecodeJPEG, cut), "ok") << "cut at " << keep;
      }
    }
    for (size_t i = 0; i < whole.size(); i += (i < 700 ? 1 : 13))
      for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(whole[i] ^ 0x80), uint8_t(0xD9)}) {
        TBytes b = whole;
        b[i] = v;
        if (sure(b)) {
          EXPECT_EQ(Outcome(KDNDecodeJPEG, b), "ok") << "byte " << i << " as " << int(v);
        }
      }
  }
  // Made here: one scan and several, grey and colour.
  for (bool progressive : {false, true})
    for (bool colour : {false, true}) EXPECT_TRUE(sure(HalvesJpeg(64, 48, 20, progressive, colour)));
  // A header of 61,695 x 4,095 pixels without tables over no data; a scan followed by another
  // marker before its end (left to decoding); no bytes.
  const std::string liar(
      "\xFF\xD8\xFF\xC0\x00\x0B\x08\x0F\xFF\xF0\xFF\x01\x01\x11\x00"
      "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\xFF\xD9",
      36);
  EXPECT_FALSE(sure(TBytes(liar.begin(), liar.end())));
  TBytes marked = Fixture("baseline.jpg");
  marked.insert(marked.end() - 2, {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'});
  EXPECT_FALSE(sure(marked));
  EXPECT_EQ(Outcome(KDNDecodeJPEG, marked), "ok");
  EXPECT_FALSE(sure(TBytes()));
}
