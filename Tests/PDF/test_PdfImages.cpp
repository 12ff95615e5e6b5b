// Images and forms: pixel formats, palettes, masks, reuse, JPEG pass-through, the registry.
#include <gtest/gtest.h>
// clang-format off
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <jpeglib.h>
// clang-format on

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using namespace pdftest;

class PdfImageTest : public PdfTest {};

// A JPEG of AComponents (1 grey, 3 colour) and the given size.
std::string MakeJpeg(int AComponents, int AWidth, int AHeight) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(AWidth);
  c.image_height = static_cast<JDIMENSION>(AHeight);
  c.input_components = AComponents;
  c.in_color_space = AComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(AWidth * AComponents));
  for (int y = 0; y < AHeight; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>((i * 7 + y * 13) & 255);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string s(reinterpret_cast<char *>(out), size);
  free(out);
  return s;
}

std::unique_ptr<TKDNDIBitmap> Gradient(int w, int h, TPixelFormat pf, int seed = 0) {
  auto b = std::make_unique<TKDNDIBitmap>(w, h, pf);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, (x * 40 + seed) | ((y * 30) << 8) | (((x + y) * 20) << 16));
  return b;
}

// The lines of pdfimages -list after the two heading lines; empty when it is not installed.
std::vector<std::string> ImageList(const std::string &AFile) {
  std::vector<std::string> lines;
  if (!test::HaveCommand("pdfimages")) return lines;
  std::string path = TempFile(AFile), out;
  RunTool("pdfimages -list '" + path + "'", out);
  std::remove(path.c_str());
  size_t p = 0;
  int n = 0;
  while (p < out.size()) {
    size_t e = out.find('\n', p);
    if (e == std::string::npos) e = out.size();
    if (n++ >= 2) lines.push_back(out.substr(p, e - p));
    p = e + 1;
  }
  return lines;
}

TEST(PdfCrc32c, KnownValues) {
  const std::string check = "123456789";
  std::string big(1000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  for (bool software : {false, true}) {
    EXPECT_EQ(PdfCrc32c(0, reinterpret_cast<const uint8_t *>(check.data()), check.size(), software), 0xE3069283u);
    // Continued in two parts it equals one pass.
    auto *p = reinterpret_cast<const uint8_t *>(big.data());
    EXPECT_EQ(PdfCrc32c(PdfCrc32c(0, p, 333, software), p + 333, 667, software), PdfCrc32c(0, p, 1000, !software));
  }
}

TEST_F(PdfImageTest, ReuseByPixels) {
  TPdfDocument doc;
  doc.AddPage();
  auto a = Gradient(8, 6, pf24bit), same = Gradient(8, 6, pf24bit), other = Gradient(8, 6, pf24bit, 1);
  TPdfBox at = PdfBox(10, 10, 80, 60);
  EXPECT_EQ(doc.CreateOrGetImage(a.get(), &at), "KDNImg0");
  EXPECT_EQ(doc.CreateOrGetImage(same.get(), &at), "KDNImg0");
  EXPECT_EQ(doc.CreateOrGetImage(other.get()), "KDNImg1");
  // Equal pixels in another size are another image.
  auto wide = std::make_unique<TKDNDIBitmap>(16, 3, pf24bit), tall = std::make_unique<TKDNDIBitmap>(3, 16, pf24bit);
  EXPECT_EQ(doc.CreateOrGetImage(wide.get()), "KDNImg2");
  EXPECT_EQ(doc.CreateOrGetImage(tall.get()), "KDNImg3");
  TPdfBox clip = PdfBox(20, 20, 10, 10);
  doc.CreateOrGetImage(a.get(), &at, &clip);
  std::string f = Save(doc);
  EXPECT_NE(
      StreamData(f, 5).find("q\n20 20 10 10 re\nW\nn\n80.000000 0.000000 0.000000 60.000000 10.000000 10.000000 cm\n"
                            "/KDNImg0 Do\nQ\n"),
      std::string::npos);
  ExpectValidPdf(f);
  std::vector<std::string> list = ImageList(f);
  if (!list.empty()) {
    EXPECT_EQ(list.size(), 3u);  // the page draws KDNImg0 three times
  }

  TPdfDocument noReuse;
  noReuse.SetForceNoBitmapReuse(true);
  noReuse.AddPage();
  EXPECT_EQ(noReuse.CreateOrGetImage(a.get()), "KDNImg0");
  EXPECT_EQ(noReuse.CreateOrGetImage(same.get()), "KDNImg1");
}

TEST_F(PdfImageTest, PixelFormats) {
  TPdfDocument doc;
  doc.SetCompressionMethod(cmNone);
  doc.AddPage();
  auto one = std::make_unique<TKDNDIBitmap>(10, 2, pf1bit);
  one->SetPixel(3, 0, 0xFFFFFF);
  auto four = Gradient(5, 3, pf4bit);
  auto b32 = Gradient(4, 4, pf32bit);
  auto b24 = Gradient(4, 4, pf24bit);
  b24->SetTransparentColor(0xFFFFFF);
  auto b16 = Gradient(4, 4, pf16bit);
  TPdfBox at = PdfBox(0, 0, 50, 50);
  for (TKDNDIBitmap *b : {one.get(), four.get(), b32.get(), b24.get(), b16.get()}) doc.CreateOrGetImage(b, &at);
  std::string f = Save(doc);
  // Objects 6 to 10 are the images in order (5 is the page content).
  std::string indexed = ObjectText(f, 6);
  size_t cs = indexed.find("/ColorSpace[/Indexed/DeviceRGB 255 <");
  ASSERT_NE(cs, std::string::npos) << indexed.substr(0, 200);
  size_t start = cs + 35, end = indexed.find('>', start);
  EXPECT_EQ(end - start + 1, 1794u);
  EXPECT_EQ(indexed.substr(start, 20), "<000000 FFFFFF 00000");
  std::string pixels = StreamData(f, 6);
  ASSERT_EQ(pixels.size(), 20u);
  EXPECT_EQ(pixels[3], 1);
  EXPECT_EQ(pixels[2], 0);
  EXPECT_EQ(StreamData(f, 7).size(), 15u);
  EXPECT_NE(ObjectText(f, 7).find("/Indexed"), std::string::npos);
  std::string rgb32 = ObjectText(f, 8);
  EXPECT_EQ(StreamData(f, 8).size(), 48u);  // alpha dropped
  EXPECT_EQ(rgb32.find("/Mask"), std::string::npos);
  EXPECT_EQ(rgb32.substr(0, rgb32.find(">>") + 2),
            "<</Length 48/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/Width 4/Height 4/BitsPerComponent 8"
            "/Name/KDNImg2>>");
  std::string first = StreamData(f, 8).substr(0, 3);
  EXPECT_EQ(first, std::string("\0\0\0", 3));
  EXPECT_NE(ObjectText(f, 9).find("/Mask[255 255 255 255 255 255]"), std::string::npos);
  EXPECT_EQ(StreamData(f, 10).size(), 48u);
  ExpectValidPdf(f);
  std::vector<std::string> list = ImageList(f);
  if (!list.empty()) {
    ASSERT_EQ(list.size(), 5u);
    EXPECT_NE(list[0].find("index"), std::string::npos) << list[0];
    EXPECT_NE(list[2].find("rgb"), std::string::npos) << list[2];
    EXPECT_NE(list[2].find("    4     4"), std::string::npos) << list[2];
  }
}

TEST_F(PdfImageTest, PlatformBitmap) {
  TKDNBitmapLinux bmp;
  TKDNRasterImage img;
  img.Resize(3, 2);
  for (auto &p : img.Pixels) p = KDNPackPixel(255, 0, 0);
  bmp.SetImage(img);
  TPdfDocument doc;
  doc.SetCompressionMethod(cmNone);
  doc.AddPage();
  EXPECT_EQ(doc.CreateOrGetImage(&bmp), "KDNImg0");
  std::string f = Save(doc);
  EXPECT_EQ(StreamData(f, 6).substr(0, 6), std::string("\xFF\0\0\xFF\0\0", 6));
}

// A platform bitmap is written from its rows as they are read: the image must be the one its
// straight-colour copy gives, byte for byte, and either found again by the other. A picture with
// see-through pixels keeps them in a mask, which its copy (that draws them opaque) has not: there
// the two are two images of the same colours.
TEST_F(PdfImageTest, APlatformBitmapIsWrittenAsItsCopyWouldBe) {
  // The number of the object that is the image of that name.
  auto imageObject = [](const std::string &AFile, const std::string &AName) {
    for (int n = 1; n < 40; ++n)
      if (ObjectText(AFile, n).find("/Name/" + AName + "/") != std::string::npos) return n;
    return 0;
  };
  for (const bool few : {true, false})
    for (const bool seeThrough : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (few ? "three colours" : "a colour a pixel")
                                        << (seeThrough ? ", half transparent rows" : ""));
      TKDNRasterImage img;
      img.Resize(200, 80);
      for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
          const int k = x * 3 / img.Width;
          // Every fourth row is half transparent: its colours are stored premultiplied.
          const uint8_t alpha = seeThrough && y % 4 == 0 ? 128 : 255;
          img.Pixels[size_t(y) * img.Width + x] = few ? KDNPackPixel(uint8_t(k * 90), uint8_t(200 - k * 50), 40, alpha)
                                                      : KDNPackPixel(uint8_t(x), uint8_t(y * 3), uint8_t(x * y), alpha);
        }
      TKDNBitmapLinux bmp;
      bmp.SetImage(img);
      std::unique_ptr<TKDNDIBitmap> copy = TKDNDIBitmap::FromBitmap(bmp);
      std::string files[2];
      for (int i = 0; i < 2; ++i) {
        TPdfDocument doc;
        doc.AddPage();
        EXPECT_EQ(i == 0 ? doc.CreateOrGetImage(&bmp) : doc.CreateOrGetImage(copy.get()), "KDNImg0");
        // The other kind of the same picture is the same image, unless see-through.
        EXPECT_EQ(i == 0 ? doc.CreateOrGetImage(copy.get()) : doc.CreateOrGetImage(&bmp),
                  seeThrough ? "KDNImg1" : "KDNImg0");
        files[i] = Save(doc);
      }
      const int platform = imageObject(files[0], "KDNImg0"), copied = imageObject(files[1], "KDNImg0");
      ASSERT_GT(platform, 0);
      ASSERT_GT(copied, 0);
      if (seeThrough) {
        EXPECT_NE(ObjectText(files[0], platform).find("/SMask"), std::string::npos);
        EXPECT_EQ(ObjectText(files[1], copied).find("Mask"), std::string::npos);
        EXPECT_EQ(StreamData(files[0], platform), StreamData(files[1], copied));
      } else {
        EXPECT_EQ(ObjectText(files[0], platform), ObjectText(files[1], copied));
      }
      // Few colours go in as indexes; many as three bytes a pixel.
      const size_t bytes = StreamData(files[0], platform).size();
      if (few)
        EXPECT_LE(bytes, size_t{200 * 80});
      else
        EXPECT_EQ(bytes, size_t{3 * 200 * 80});
    }
}

TEST_F(PdfImageTest, JpegPassThrough) {
  std::string gray = MakeJpeg(1, 9, 7), colour = MakeJpeg(3, 12, 5);
  TPdfDocument doc;
  doc.AddPage();
  TMemoryStream g;
  g.WriteBuffer(gray.data(), static_cast<Int64>(gray.size()));
  TPdfImage *gi = TPdfImage::CreateJpegDirect(&doc, g, true);
  EXPECT_EQ(gi->PixelWidth(), 9);
  EXPECT_EQ(doc.AddXObject("G", gi), 0);
  TMemoryStream c;
  c.WriteBuffer(colour.data(), static_cast<Int64>(colour.size()));
  TKDNJpegPicture picture;
  picture.LoadFromStream(c);
  doc.AddXObject("C", std::make_unique<TPdfImage>(&doc, &picture, true));
  // A grey JPEG picture stays grey: as RGB its data would not decode.
  TMemoryStream g2;
  g2.WriteBuffer(gray.data(), static_cast<Int64>(gray.size()));
  TKDNJpegPicture greyPicture;
  greyPicture.LoadFromStream(g2);
  doc.AddXObject("GP", std::make_unique<TPdfImage>(&doc, &greyPicture, true));
  doc.Canvas()->DrawXObject(300, 0, 90, 70, "GP");
  doc.Canvas()->DrawXObject(0, 0, 90, 70, "G");
  doc.Canvas()->DrawXObject(100, 0, 120, 50, "C");
  EXPECT_EQ(doc.RegisterXObject(gi, "Again"), -1);
  EXPECT_THROW(doc.AddXObject("G", std::make_unique<TPdfImage>(&doc, &picture, true)), EPdfInvalidValue);
  std::string f = Save(doc);
  std::string go = ObjectText(f, 6);
  EXPECT_EQ(go.substr(0, go.find(">>") + 2),
            "<</Length " + std::to_string(gray.size()) +
                "/Type/XObject/Subtype/Image/Width 9/Height 7/ColorSpace/DeviceGray/BitsPerComponent 8/Name/G"
                "/Filter/DCTDecode>>");
  EXPECT_NE(f.find(gray), std::string::npos);
  EXPECT_NE(f.find(colour), std::string::npos);
  EXPECT_NE(ObjectText(f, 7).find("/ColorSpace/DeviceRGB"), std::string::npos);
  ExpectValidPdf(f);
  std::vector<std::string> list = ImageList(f);
  if (!list.empty()) {
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(list[0].find("gray    1   8  jpeg"), std::string::npos) << list[0];
    EXPECT_NE(list[1].find("gray    1   8  jpeg"), std::string::npos) << list[1];
    EXPECT_NE(list[2].find("rgb     3   8  jpeg"), std::string::npos) << list[2];
  }

  // Bytes that are not a JPEG leave an empty object that registration refuses.
  for (std::string bad : {std::string("\xFF\xD8\xFF\xE0\x00", 5), std::string("GIF89a....."), gray.substr(0, 30)}) {
    TMemoryStream m;
    m.WriteBuffer(bad.data(), static_cast<Int64>(bad.size()));
    TPdfImage *img = TPdfImage::CreateJpegDirect(&doc, m, true);
    EXPECT_THROW(doc.AddXObject("Bad", img), EPdfInvalidValue);
  }
}

TEST_F(PdfImageTest, ForcedJpegCompression) {
  TPdfDocument doc;
  doc.SetForceJPEGCompression(60);
  doc.AddPage();
  auto b = Gradient(16, 16, pf24bit);
  TPdfBox at = PdfBox(0, 0, 100, 100);
  EXPECT_EQ(doc.CreateOrGetImage(b.get(), &at), "KDNImg0");
  EXPECT_EQ(doc.CreateOrGetImage(b.get(), &at), "KDNImg0");
  std::string f = Save(doc);
  EXPECT_NE(f.find("/Filter/DCTDecode"), std::string::npos);
  ExpectValidPdf(f);
}

TEST_F(PdfImageTest, FormWithCanvas) {
  TPdfDocument doc;
  doc.AddPage();
  auto *form = std::make_unique<TPdfFormWithCanvas>(&doc, 100, 50).release();
  form->Canvas()->SetPDFFont(doc.GetStandardFont(1, {pfsBold}), 10);
  form->Canvas()->TextOut(5, 5, "Form text");
  form->Canvas()->Rectangle(0, 0, 100, 50);
  form->Canvas()->Stroke();
  form->CloseCanvas();
  EXPECT_EQ(doc.AddXObject("Stamp", form), 0);
  doc.Canvas()->DrawXObject(10, 10, 1, 1, "Stamp");
  doc.Canvas()->DrawXObject(200, 300, 2, 2, "Stamp");
  std::string f = Save(doc);
  EXPECT_NE(f.find("/Subtype/Form/BBox[0 0 100 50]/Matrix [1 0 0 1 0 0]/Resources<</Font<</F1 "), std::string::npos);
  ExpectValidPdf(f);
  if (test::HaveCommand("pdftotext")) {
    std::string path = TempFile(f), out;
    RunTool("pdftotext '" + path + "' -", out);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'F'), 2) << out;
    std::remove(path.c_str());
  }
}

TEST_F(PdfImageTest, RegistryErrors) {
  TPdfDocument doc;
  doc.AddPage();
  EXPECT_THROW(doc.RegisterXObject(nullptr, "x"), EPdfInvalidValue);
  auto *notX = std::make_unique<TPdfStream>(&doc).release();
  EXPECT_THROW(doc.RegisterXObject(notX, "x"), EPdfInvalidValue);
  EXPECT_THROW(doc.AddXObject("x", nullptr), EPdfInvalidValue);
  auto b = Gradient(2, 2, pf24bit);
  auto *numbered = std::make_unique<TPdfImage>(&doc, b.get(), false).release();
  EXPECT_THROW(doc.AddXObject("n", numbered), EPdfInvalidOperation);
  EXPECT_EQ(doc.RegisterXObject(numbered, "n"), 0);
  EXPECT_THROW(doc.RegisterXObject(std::make_unique<TPdfImage>(&doc, b.get(), false).release(), "n"), EPdfInvalidValue);
  EXPECT_EQ(doc.GetXObjectIndex("n"), 0);
  EXPECT_EQ(doc.GetXObjectIndex("zz"), -1);
}

// Pictures of few colours (a GIF, a drawing) go in as indexed images of as few bits an index as
// their colours need, and their pixels come out as they went in; more colours stay RGB. A colour key
// becomes the key colour's index.
TEST_F(PdfImageTest, FewColoursBecomeIndexed) {
  auto colour = [](int i) { return (i & 255) | (((i * 7) & 255) << 8) | ((i >> 8) << 16); };
  const struct {
    int colours;
    TPixelFormat format;
    int bits;  // 0: stays RGB
  } cases[] = {{2, pf24bit, 1},   {3, pf32bit, 2},   {16, pf24bit, 4},
               {200, pf32bit, 8}, {256, pf24bit, 8}, {257, pf24bit, 0}};
  const int w = 100, h = 50;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.colours);
    auto b = std::make_unique<TKDNDIBitmap>(w, h, c.format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b->SetPixel(x, y, colour((x + w * y) % c.colours));
    if (c.format == pf24bit) b->SetTransparentColor(colour(1));
    TPdfDocument doc;
    doc.SetCompressionMethod(cmNone);
    doc.AddPage();
    TPdfBox at = PdfBox(0, 0, 50, 50);
    doc.CreateOrGetImage(b.get(), &at);
    const std::string f = Save(doc);
    ExpectValidPdf(f);
    const std::string object = ObjectText(f, 6), data = StreamData(f, 6);
    if (c.bits == 0) {
      EXPECT_NE(object.find("/ColorSpace/DeviceRGB"), std::string::npos) << object.substr(0, 200);
      EXPECT_EQ(data.size(), static_cast<size_t>(w * h * 3));
      continue;
    }
    const std::string head = "/ColorSpace[/Indexed/DeviceRGB " + std::to_string(c.colours - 1) + " <";
    const size_t cs = object.find(head);
    ASSERT_NE(cs, std::string::npos) << object.substr(0, 200);
    EXPECT_NE(object.find("/BitsPerComponent " + std::to_string(c.bits)), std::string::npos);
    if (c.format == pf24bit) {
      EXPECT_NE(object.find("/Mask[1 1]"), std::string::npos);
    }
    std::string palette;
    for (size_t i = cs + head.size(); object[i] != '>'; ++i)
      if (object[i] != ' ') palette += object[i];
    ASSERT_EQ(palette.size(), static_cast<size_t>(c.colours * 6));
    const size_t rowBytes = (static_cast<size_t>(w) * c.bits + 7) / 8;
    ASSERT_EQ(data.size(), rowBytes * h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t bit = static_cast<size_t>(x) * c.bits;
        const int byte = static_cast<uint8_t>(data[rowBytes * y + bit / 8]);
        const int index = (byte >> (8 - c.bits - bit % 8)) & ((1 << c.bits) - 1);
        const Integer want = b->Pixel(x, y);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", want & 255, (want >> 8) & 255, (want >> 16) & 255);
        wrong += palette.substr(static_cast<size_t>(index) * 6, 6) != hex;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A platform bitmap that is not the Linux one: opaque pixels held as premultiplied ARGB rows, read
// only through the row interface every bitmap offers (as the VCL deliverable's bitmap is).
class TRowsBitmap : public TKDNBitmap {
 public:
  TRowsBitmap(int AWidth, int AHeight) : FW(AWidth), FH(AHeight), FRows(size_t(AWidth) * AHeight) {}
  void Set(int X, int Y, uint32_t ARgb) {
    FRows[size_t(Y) * FW + X] = KDNPackPixel(ARgb >> 16, (ARgb >> 8) & 255, ARgb & 255);
  }
  uintptr_t GetHandle() override { return 0; }
  uintptr_t GetDC() override { return 0; }
  void *GetScanline(Integer Index) override { return FRows.data() + size_t(Index) * FW; }
  Integer GetPixHeight() const override { return FH; }
  Integer GetPixWidth() const override { return FW; }
  void SetPixSize(Integer, Integer) override {}
  void LoadFromStream(TStream *, TKDNPictureType) override {}
  void SaveToStream(TStream *, TKDNPictureType) override {}
  void Assign(TKDNBitmap *) override {}
  std::unique_ptr<TKDNBitmap> CreateSame() override { return nullptr; }
  bool BeginScanlines() override { return true; }
  Integer GetScanlineOffs() const override { return 4 * FW; }
  void EndScanlines() override {}

 private:
  int FW, FH;
  std::vector<uint32_t> FRows;
};

// The colours poppler paints for pictures of one colour and of a few, from a platform bitmap of
// either kind and from 24- and 32-bit device-independent ones: each picture fills a 100-point page
// in vertical stripes of its colours, and the middle of every stripe must show its colour.
TEST_F(PdfImageTest, FewColourPicturesRenderInTheirColours) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  enum TSource { sRows, sLinux, sDib24, sDib32 };
  const struct {
    TSource source;
    std::vector<uint32_t> colours;  // 0xRRGGBB, one stripe each
  } cases[] = {{sRows, {0xFF0000}},
               {sRows, {0x0000FF, 0xFFFF00}},
               {sRows, {0x102030, 0x00C000, 0xFF8000, 0x8000FF}},
               {sLinux, {0xFF0000}},
               {sLinux, {0x00C000, 0x0000FF, 0xFF00FF}},
               {sDib24, {0x00FF00}},
               {sDib24, {0x0000FF, 0xFF0000}},
               {sDib32, {0x0000FF}},
               {sDib32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080}}};
  const int side = 100;
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "source " << c.source << ", " << c.colours.size() << " colours");
    const int n = static_cast<int>(c.colours.size());
    auto at = [&](int x) { return c.colours[size_t(x * n / side)]; };
    TPdfDocument doc;
    doc.SetDefaultPageWidth(side);
    doc.SetDefaultPageHeight(side);
    doc.AddPage();
    TPdfBox box = PdfBox(0, 0, side, side);
    if (c.source == sRows) {
      TRowsBitmap b(side, side);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) b.Set(x, y, at(x));
      doc.CreateOrGetImage(static_cast<TKDNBitmap *>(&b), &box);
    } else if (c.source == sLinux) {
      TKDNRasterImage img;
      img.Resize(side, side);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
          img.Pixels[size_t(y) * side + x] = KDNPackPixel(at(x) >> 16, (at(x) >> 8) & 255, at(x) & 255);
      TKDNBitmapLinux b;
      b.SetImage(img);
      doc.CreateOrGetImage(static_cast<TKDNBitmap *>(&b), &box);
    } else {
      TKDNDIBitmap b(side, side, c.source == sDib24 ? pf24bit : pf32bit);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          const uint32_t rgb = at(x);
          b.SetPixel(x, y, Integer(rgb >> 16 | (rgb & 0xFF00) | (rgb & 255) << 16));
        }
      doc.CreateOrGetImage(&b, &box);
    }
    const std::string path = TempFile(Save(doc));
    std::string out;
    ASSERT_EQ(RunTool("pdftoppm -r 72 -singlefile '" + path + "' '" + path + "'", out), 0) << out;
    FILE *f = std::fopen((path + ".ppm").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int w = 0, h = 0, max = 0;
    const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && std::fgetc(f) != EOF;
    std::vector<uint8_t> rgb(size_t(std::max(w, 0)) * std::max(h, 0) * 3);
    const bool read = header && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    std::fclose(f);
    std::remove((path + ".ppm").c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(read && w == side && h == side && max == 255) << w << "x" << h;
    for (int i = 0; i < n; ++i) {
      const int x = (2 * i + 1) * side / (2 * n), y = side / 2;
      const uint8_t *p = rgb.data() + (size_t(y) * side + x) * 3;
      char got[8], want[8];
      std::snprintf(got, sizeof got, "%02X%02X%02X", p[0], p[1], p[2]);
      std::snprintf(want, sizeof want, "%06X", c.colours[size_t(i)]);
      EXPECT_STREQ(got, want) << "stripe " << i;
    }
  }
}

// A platform bitmap with see-through pixels (a PNG's alpha, a GIF's transparent colour) is
// painted see-through: the clear pixels show the paper, not black. Pixels either clear or opaque
// are a one-bit stencil mask, which every version and PDF/A-1 know; degrees of opacity a soft
// mask (PDF 1.4), which PDF/A-1 forbids: there the picture is laid on white instead.
TEST_F(PdfImageTest, SeeThroughPixelsShowThePaper) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  const int side = 80;  // pixels and points: painted at 72 dpi, a pixel is a pixel
  const struct {
    const char *Name;
    bool Partly, PdfA;
    const char *Mask, *Version;
  } cases[] = {{"clear or opaque", false, false, "/ImageMask true", "%PDF-1.3"},
               {"clear or opaque, PDF/A-1", false, true, "/ImageMask true", "%PDF-1.4"},
               {"half clear", true, false, "/SMask", "%PDF-1.4"},
               {"half clear, PDF/A-1", true, true, nullptr, "%PDF-1.4"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // The top half: a half-clear blue band (clear in the first cases), an opaque red square, then
    // clear pixels; the bottom half clear.
    TKDNRasterImage img;
    img.Resize(side, side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        uint32_t &p = img.Pixels[size_t(y) * side + x];
        p = KDNPackPixel(0, 0, 0, 0);
        if (y >= side / 2) continue;
        if (x < 20 && c.Partly) p = KDNPackPixel(0, 0, 255, 128);
        if (x >= 20 && x < 60) p = KDNPackPixel(255, 0, 0);
      }
    TKDNBitmapLinux bmp;
    bmp.SetImage(img);
    TPdfDocument doc(false, 0, c.PdfA);
    doc.SetDefaultPageWidth(side);
    doc.SetDefaultPageHeight(side);
    doc.AddPage();
    TPdfBox box = PdfBox(0, 0, side, side);
    doc.CreateOrGetImage(static_cast<TKDNBitmap *>(&bmp), &box);
    const std::string file = Save(doc);
    ExpectValidPdf(file);
    EXPECT_EQ(file.substr(0, 8), c.Version);
    for (const char *mask : {"/ImageMask true", "/SMask"})
      EXPECT_EQ(file.find(mask) != std::string::npos, c.Mask && std::string(mask) == c.Mask) << mask;
    const std::string path = TempFile(file);
    std::string out;
    ASSERT_EQ(RunTool("pdftoppm -r 72 -singlefile '" + path + "' '" + path + "'", out), 0) << out;
    FILE *f = std::fopen((path + ".ppm").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int w = 0, h = 0, max = 0;
    const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && std::fgetc(f) != EOF;
    std::vector<uint8_t> rgb(size_t(std::max(w, 0)) * std::max(h, 0) * 3);
    const bool read = header && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    std::fclose(f);
    std::remove((path + ".ppm").c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(read && w == side && h == side) << w << "x" << h;
    // Within a few steps: the two halves of a half-clear pixel are rounded either way.
    auto near = [&](int x, int y, uint32_t ARgb) {
      const uint8_t *p = rgb.data() + (size_t(y) * side + x) * 3;
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(p[k]) - int((ARgb >> (16 - 8 * k)) & 255)) > 6) return false;
      return true;
    };
    EXPECT_TRUE(near(40, 20, 0xFF0000)) << "the opaque square";
    EXPECT_TRUE(near(70, 20, 0xFFFFFF)) << "clear beside it";
    EXPECT_TRUE(near(40, 60, 0xFFFFFF)) << "clear under it";
    EXPECT_TRUE(near(10, 20, c.Partly ? 0x7F7FFF : 0xFFFFFF)) << "the band: half blue on white, or clear";
  }
}

}  // namespace
}  // namespace kdn
