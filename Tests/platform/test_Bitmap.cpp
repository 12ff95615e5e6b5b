/*
 * Checks the Linux bitmap from loading to saving: picture bytes are decoded into a cairo surface,
 * whose 32-bit pixels the tests then read and write through scan lines, the drawing context or an
 * image copy. Fixtures with known sizes and pixels give the expected values, and a failed load or
 * resize has to leave the previous picture in place. The pixel size and the size in points are
 * separate states, so they are checked apart. Scan lines, handle and drawing context depend on a
 * size being set first.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// Callers pass the stream with get() from a temporary, which lives until the end of the full
// expression, so it outlasts the load. Because the position is at the end, a loader that read from
// the current position would find nothing.
std::unique_ptr<TMemoryStream> FixtureStream(const std::string &name) {
  std::string s = kdn::test::ReadFileBytes(kdn::test::DataFile("images/" + name));
  auto m = std::make_unique<TMemoryStream>();
  m->WriteBuffer(s.data(), static_cast<Int64>(s.size()));  // left at the end on purpose
  return m;
}

// The pixel is one 32-bit word with alpha in the top byte, then red, green and blue: opaque red
// reads 0xFFFF0000. The row is checked by GetScanline, but x is not checked here, so it must lie
// inside the width.
uint32_t Pixel(TKDNBitmap &b, int x, int y) {
  return static_cast<const uint32_t *>(b.GetScanline(y))[x];
}

}  // namespace

TEST(BitmapLinux, LoadsEveryFormatFromItsBytes) {
  // The bytes decide: a declared type that disagrees with them does not matter.
  struct Case {
    const char *File;
    TKDNPictureType Declared;
    int W, H;
  } cases[] = {
      {"bmp24.bmp", aptUnknown, 4, 2},     {"rgba.png", aptUnknown, 4, 2},
      {"baseline.jpg", aptUnknown, 16, 8}, {"transparent.gif", aptUnknown, 4, 2},
      {"lzw.tif", aptUnknown, 4, 2},       {"rgb.png", aptJPG, 4, 2},
      {"bmp4.bmp", aptGIF, 4, 2},          {"gray.tif", aptBMP, 4, 2},
  };
  for (const auto &c : cases) {
    // A failure in the loop names its fixture, since the checks themselves show numbers alone.
    SCOPED_TRACE(c.File);
    TKDNBitmapLinux b;
    b.LoadFromStream(FixtureStream(c.File).get(), c.Declared);
    EXPECT_EQ(b.PixWidth(), c.W);
    EXPECT_EQ(b.PixHeight(), c.H);
    EXPECT_NE(b.Handle(), 0u);
    EXPECT_EQ(cairo_image_surface_get_width(b.Surface()), c.W);
  }
  TKDNBitmapLinux b;
  b.LoadFromStream(FixtureStream("rgb.png").get(), aptPNG);
  // Two opposite corners of the 4 x 2 picture are compared, so a swap of colour channels, a
  // mirrored row or a reversed row order would show.
  EXPECT_EQ(Pixel(b, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(b, 3, 1), 0xFF0080FFu);
}

TEST(BitmapLinux, FailedLoadsKeepThePreviousPicture) {
  // One bitmap goes through the whole table without being reloaded, so damage done by any case
  // would also show in the cases after it.
  TKDNBitmapLinux b;
  b.LoadFromStream(FixtureStream("rgb.png").get(), aptUnknown);
  struct Case {
    std::string Bytes;
    TKDNPictureType Declared;
    // The text is a prefix, because some messages go on with details of the decoder. The two
    // "hello" cases differ in the declared type alone: with unrecognised bytes, the declared type
    // picks the decoder that reports the error.
    const char *Message;  // nullptr: accepted without change
  } cases[] = {
      {"hello", aptUnknown, "Unknown picture format"},
      {"hello", aptPNG, "Invalid PNG picture: "},
      {"\x89PNG\r\n\x1a\n", aptUnknown, "Invalid PNG picture: "},
      {"BM", aptUnknown, "Invalid BMP picture: no bitmap file header"},
      {"\xFF\xD8\xFF", aptUnknown, "Invalid JPEG picture: "},
      {"GIF89a", aptUnknown, "Invalid GIF picture: "},
      {std::string("II*\0", 4), aptUnknown, "Invalid TIFF picture: "},
      {"", aptBMP, "Invalid BMP picture: no bitmap file header"},
      {std::string("\x01\0\0\0 no raster", 13), aptEMF, nullptr},
      {"anything", aptWMF, nullptr},
  };
  for (const auto &c : cases) {
    TMemoryStream m;
    // With no bytes the stream stays at size 0, which is the input the empty BMP case needs.
    if (!c.Bytes.empty()) m.WriteBuffer(c.Bytes.data(), static_cast<Int64>(c.Bytes.size()));
    std::string got = test::ThrownMessage([&] { b.LoadFromStream(&m, c.Declared); });
    if (c.Message)
      EXPECT_EQ(got.rfind(c.Message, 0), 0u) << got;
    else
      EXPECT_EQ(got, "no exception");
    // Checked after accepted cases too: a metafile raises nothing and still leaves the 4 pixel
    // wide picture as it was.
    EXPECT_EQ(b.PixWidth(), 4);
    EXPECT_EQ(Pixel(b, 1, 0), 0xFF00FF00u);
  }
}

TEST(BitmapLinux, SavesEachWritableFormatAtTheStreamPosition) {
  TKDNBitmapLinux b;
  b.LoadFromStream(FixtureStream("rgba.png").get(), aptUnknown);
  struct Case {
    TKDNPictureType Type;
    // A type without a writer leaves the stream untouched and raises nothing; aptUnknown is saved
    // as PNG.
    std::string Magic;  // empty: nothing is written
  } cases[] = {
      {aptBMP, "BM"}, {aptPNG, "\x89PNG"}, {aptUnknown, "\x89PNG"}, {aptJPG, "\xFF\xD8"}, {aptGIF, ""},
      {aptTIF, ""},   {aptEMF, ""},
  };
  for (const auto &c : cases) {
    TBytesStream m;
    // Three bytes are put in front so that a writer that rewinds or clears the stream is caught.
    m.WriteBuffer("pre", 3);
    b.SaveToStream(&m, c.Type);
    std::string bytes(m.Bytes().begin(), m.Bytes().end());
    ASSERT_EQ(bytes.substr(0, 3), "pre");
    EXPECT_EQ(bytes.substr(3, c.Magic.size()), c.Magic) << int(c.Type);
    // With an empty magic the comparison above holds for any output, so the size has to prove that
    // nothing followed the 3 bytes.
    if (c.Magic.empty()) {
      EXPECT_EQ(bytes.size(), 3u) << int(c.Type);
    }
  }
  // The lossless ones come back pixel for pixel, transparency included.
  for (TKDNPictureType t : {aptBMP, aptPNG}) {
    // JPEG is left out because its compression changes pixels. The stream is handed to the loader
    // as the save left it, without a rewind.
    TMemoryStream m;
    b.SaveToStream(&m, t);
    TKDNBitmapLinux back;
    back.LoadFromStream(&m, aptUnknown);
    EXPECT_EQ(back.ToImage().Pixels, b.ToImage().Pixels) << int(t);
  }
  TKDNBitmapLinux empty;
  TMemoryStream m;
  EXPECT_EQ(test::ThrownMessage([&] { empty.SaveToStream(&m, aptPNG); }), "Cannot save an empty bitmap as PNG");
}

TEST(BitmapLinux, FilesRoundTripInTheNativeFormat) {
  // The process number keeps test runs that go on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / (std::string("quorvel_bitmap_test") + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  String name = UTF8ToString((dir / "copy.png").string());
  TKDNBitmapLinux a, b;
  a.LoadFromStream(FixtureStream("bmp32a.bmp").get(), aptUnknown);
  a.SaveToFile(name);
  b.LoadFromFile(name);
  // The PNG signature starts with a byte that is not a letter, so the name is looked for from the
  // second byte. The source was a BMP, so the file was really encoded anew.
  EXPECT_EQ(kdn::test::ReadFileBytes(dir / "copy.png").substr(1, 3), "PNG");
  EXPECT_EQ(b.ToImage().Pixels, a.ToImage().Pixels);
  std::filesystem::remove_all(dir);
}

TEST(BitmapLinux, PixelSizeScanLinesAndDrawing) {
  TKDNBitmapLinux b;
  // Without a size there is no surface, and both handles are 0.
  EXPECT_EQ(b.Handle(), 0u);
  EXPECT_EQ(b.DC(), 0u);
  b.SetPixSize(3, 2);
  // Three pixels of 4 bytes give 12 bytes from one row to the next.
  EXPECT_EQ(b.GetScanlineOffs(), 12);
  ASSERT_TRUE(b.BeginScanlines());
  // Direct writes belong between BeginScanlines and EndScanlines.
  static_cast<uint32_t *>(b.GetScanline(1))[2] = 0xFF112233;
  b.EndScanlines();
  // The distance is positive: row 1 lies after row 0 in memory, so rows run from the top down.
  EXPECT_EQ(static_cast<uint8_t *>(b.GetScanline(1)) - static_cast<uint8_t *>(b.GetScanline(0)), b.GetScanlineOffs());
  EXPECT_EQ(b.ToImage().At(2, 1), 0xFF112233u);
  for (int bad : {-1, 2})
    EXPECT_EQ(test::ThrownMessage([&] { b.GetScanline(bad); }), "Scan line index out of range") << bad;

  // Growing keeps the pixels that fit, new ones are transparent; shrinking cuts.
  b.SetPixSize(5, 4);
  EXPECT_EQ(b.ToImage().At(2, 1), 0xFF112233u);
  EXPECT_EQ(b.ToImage().At(4, 3), 0u);
  b.SetPixSize(2, 2);
  EXPECT_EQ(b.PixWidth(), 2);
  // The size is refused before anything changes, so the 2 x 2 picture survives.
  EXPECT_EQ(test::ThrownMessage([&] { b.SetPixSize(-1, 5); }), "Invalid bitmap size -1 x 5");
  EXPECT_EQ(b.PixWidth(), 2);

  // The drawing context paints into the pixels.
  auto *cr = reinterpret_cast<cairo_t *>(b.DC());
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  EXPECT_EQ(Pixel(b, 1, 1), 0xFF0000FFu);
  b.SetPixSize(0, 0);
  EXPECT_EQ(b.Handle(), 0u);
}

// A decoded picture's pixels become the surface's own without a copy, and live as long as the
// surface: a drawing that still holds it after the bitmap is gone reads them safely.
TEST(BitmapLinux, ADecodedPictureIsTakenOverByItsSurface) {
  TKDNRasterImage img;
  img.Resize(40, 30);
  // The first channel counts the pixels modulo 256, so a pixel tells its place: the last one,
  // 1199, holds 175.
  for (size_t i = 0; i < img.Pixels.size(); ++i) img.Pixels[i] = KDNPackPixel(uint8_t(i), 50, 60);
  img.DpiX = 150;
  // Taken before the move, because img gives its buffer away; the same address afterwards proves
  // that nothing was copied.
  const uint32_t *words = img.Pixels.data();
  cairo_surface_t *held = nullptr;
  {
    TKDNBitmapLinux b;
    b.SetImage(std::move(img));
    EXPECT_EQ(b.GetScanline(0), words);
    EXPECT_EQ(b.PixWidth(), 40);
    EXPECT_EQ(b.DpiX(), 150);
    EXPECT_EQ(b.ToImage().At(39, 29), KDNPackPixel(uint8_t(40 * 30 - 1), 50, 60));
    // This extra reference keeps the surface, and with it the pixels, past the end of the bitmap's
    // scope.
    held = cairo_surface_reference(b.Surface());
  }
  cairo_surface_t *copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
  cairo_t *cr = cairo_create(copy);
  cairo_set_source_surface(cr, held, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
  // Word 41 is then column 1 of row 1, as a row has 40 words.
  cairo_surface_flush(copy);
  EXPECT_EQ(reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(copy))[41], KDNPackPixel(41, 50, 60));
  cairo_surface_destroy(copy);
  cairo_surface_destroy(held);
}

TEST(BitmapLinux, AssignAndCreateSameCopyPixelsAndPointSize) {
  TKDNBitmapLinux a;
  a.LoadFromStream(FixtureStream("rgba.png").get(), aptUnknown);
  // Width and height are in points and leave the 4 x 2 pixels alone; the copy must carry both.
  a.SetWidth(30);
  a.SetHeight(15);
  std::unique_ptr<TKDNBitmap> copy = a.CreateSame();
  ASSERT_NE(dynamic_cast<TKDNBitmapLinux *>(copy.get()), nullptr);
  EXPECT_EQ(copy->Width(), 30);
  EXPECT_EQ(copy->Height(), 15);
  EXPECT_EQ(static_cast<TKDNBitmapLinux *>(copy.get())->ToImage().Pixels, a.ToImage().Pixels);
  // The copy is independent.
  static_cast<uint32_t *>(copy->GetScanline(0))[0] = 0;
  EXPECT_EQ(Pixel(a, 0, 0), 0xFFFF0000u);
  // Assigning a bitmap to itself must not clear it before copying, while nullptr empties both the
  // pixels and the size in points.
  a.Assign(&a);
  EXPECT_EQ(a.PixWidth(), 4);
  a.Assign(nullptr);
  EXPECT_EQ(a.PixWidth(), 0);
  EXPECT_EQ(a.Width(), 0);
}

TEST(BitmapLinux, ScaleUsesThePixelAspectRatio) {
  TKDNBitmapLinux b;
  b.SetPixSize(200, 100);
  // The height follows the ratio of the pixels: 36 * 100 / 200 = 18. An empty bitmap has no ratio
  // to divide by and comes out square, with the same width of 36.
  b.Scale(0.5);
  EXPECT_DOUBLE_EQ(b.Width(), 36);
  EXPECT_DOUBLE_EQ(b.Height(), 18);
  TKDNBitmapLinux empty;
  empty.Scale(0.5);
  EXPECT_DOUBLE_EQ(empty.Width(), 36);
  EXPECT_DOUBLE_EQ(empty.Height(), 36);
}
