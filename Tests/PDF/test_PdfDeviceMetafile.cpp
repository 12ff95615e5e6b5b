// The PDF graphics device draws a document's EMF pictures as forms replayed from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

#include "PDF/KDNGDIPDF.h"
#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfReader.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using namespace pdftest;

class PdfDeviceMetafileTest : public PdfTest {};

TEST_F(PdfDeviceMetafileTest, EmfPicturesBecomeFormsDrawnOnce) {
  TPdfDocument doc;
  doc.AddPage();
  TKDNGDIPDF g(doc.Canvas());
  g.SetSize(595, 842);
  TKDNPictures pictures;
  const std::string emf = test::ReadFileBytes(test::DataFile("emf/recorder.emf"));
  TBytesStream stream(TBytes(emf.begin(), emf.end()));
  TKDNPicture *pict = pictures.AddPicture(&stream);
  ASSERT_NE(dynamic_cast<TKDNGraphicMetafile *>(pict), nullptr);
  TKDNGraphicPicture graphic(pict);
  // Drawn at half its size (320 x 240 pixels are 240 x 180 points), twice.
  graphic.FWidth = 120;
  graphic.FHeight = 90;
  g.DrawF(100, 100, &graphic);
  g.DrawF(300, 400, &graphic);
  ASSERT_NE(doc.GetXObject("KDNEmf0"), nullptr);
  EXPECT_EQ(doc.GetXObject("KDNEmf1"), nullptr);
  const std::string pdf = Save(doc);
  if (const char *dir = std::getenv("QUORVEL_EMF_OUT")) std::ofstream(std::string(dir) + "/device.pdf") << pdf;
  ExpectValidPdf(pdf);
  EXPECT_NE(pdf.find("/Subtype/Form"), std::string::npos);
  if (test::HaveCommand("pdftotext")) {
    std::string text;
    RunTool("pdftotext " + TempFile(pdf) + " -", text);
    size_t first = text.find("Recorded text");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("Recorded text", first + 1), std::string::npos) << text;
  }
}

// A shape that shows a metafile (a drawing object's preview, a VML shape's image data) draws it
// over the shape's box, as a picture of the same metafile is drawn.
TEST_F(PdfDeviceMetafileTest, AShapeShowingAMetafileDrawsItsForm) {
  TPdfDocument doc;
  doc.SetCompressionMethod(cmNone);
  doc.AddPage();
  TKDNGDIPDF g(doc.Canvas());
  g.SetSize(595, 842);
  TKDNPictures pictures;
  const std::string emf = test::ReadFileBytes(test::DataFile("emf/recorder.emf"));
  TBytesStream stream(TBytes(emf.begin(), emf.end()));
  TKDNPicture *pict = pictures.AddPicture(&stream);
  ASSERT_NE(dynamic_cast<TKDNGraphicMetafile *>(pict), nullptr);
  TKDNShapeTypes types;
  TKDNShapeType *type = types.Add(nullptr);
  type->SetCoordSize(u"100,100");
  type->Path()->SetAsString(u"m,l100,,100,100,,100xe");
  TKDNGraphicShape shape(type);
  shape.SetPicture(pict);
  shape.FWidth = 120;
  shape.FHeight = 90;
  g.DrawF(100, 100, &shape);
  ASSERT_NE(doc.GetXObject("KDNEmf0"), nullptr);
  const std::string pdf = Save(doc);
  ExpectValidPdf(pdf);
  // The form drawn, scaled from its 240 x 180 points to the shape's 120 x 90.
  EXPECT_NE(pdf.find("/KDNEmf0 Do"), std::string::npos);
  if (test::HaveCommand("pdftotext")) {
    std::string text;
    RunTool("pdftotext " + TempFile(pdf) + " -", text);
    EXPECT_NE(text.find("Recorded text"), std::string::npos) << text;
  }
}

TEST_F(PdfDeviceMetafileTest, WindowsMetafilesAreReplayedAsTheirEnhancedForm) {
  TPdfDocument doc;
  doc.AddPage();
  TKDNGDIPDF g(doc.Canvas());
  g.SetSize(595, 842);
  TKDNPictures pictures;
  // A red rectangle (brush, no pen, rectangle: bottom, right, top, left).
  TBytesStream stream(test::WmfOf(
      {{0x02FC, 0, 0x00FF, 0x0000, 0}, {0x02FA, 5, 0, 0, 0, 0}, {0x012D, 0}, {0x012D, 1}, {0x041B, 30, 40, 10, 10}}));
  TKDNPicture *pict = pictures.AddPicture(&stream);
  ASSERT_NE(dynamic_cast<TKDNGraphicMetafile *>(pict), nullptr);
  TKDNGraphicPicture graphic(pict);
  graphic.FWidth = 75;
  graphic.FHeight = 37.5;
  g.DrawF(100, 100, &graphic);
  // Before: only enhanced metafiles became forms, a WMF was left out of the PDF.
  ASSERT_NE(doc.GetXObject("KDNEmf0"), nullptr);
  const std::string pdf = Save(doc);
  ExpectValidPdf(pdf);
  EXPECT_NE(pdf.find("/Subtype/Form"), std::string::npos);
}

TEST_F(PdfDeviceMetafileTest, BrokenMetafileIsLeftOut) {
  TPdfDocument doc;
  doc.AddPage();
  TKDNGDIPDF g(doc.Canvas());
  g.SetSize(595, 842);
  TKDNPictures pictures;
  std::string emf = test::ReadFileBytes(test::DataFile("emf/recorder.emf"));
  // A record claiming more bytes than the file has.
  emf[108 + 6] = char(0x70);
  TBytesStream stream(TBytes(emf.begin(), emf.end()));
  TKDNPicture *pict = pictures.AddPicture(&stream);
  ASSERT_NE(pict, nullptr);
  TKDNGraphicPicture graphic(pict);
  graphic.FWidth = 120;
  graphic.FHeight = 90;
  g.DrawF(100, 100, &graphic);
  EXPECT_EQ(doc.GetXObject("KDNEmf0"), nullptr);
  ExpectValidPdf(Save(doc));
}

// A 20 x 10 device-independent bitmap of one colour (0xRRGGBB), 24 bits (rows of 60 bytes).
std::vector<uint8_t> SolidDib(uint32_t AColour) {
  std::vector<uint8_t> d = test::RecordBody({40, 20, 10, 0x00180001, 0, 600, 0, 0, 0, 0});
  for (int px = 0; px < 200; ++px) d.insert(d.end(), {uint8_t(AColour), uint8_t(AColour >> 8), uint8_t(AColour >> 16)});
  return d;
}

// A WMF whose window of AExtent x AExtent / 2 units (20 x 10 by default) fills the picture, with
// one record: the function, its leading words, then the bitmap.
std::vector<uint8_t> WmfBitmap(uint16_t AFunction, std::vector<uint16_t> AWords, uint16_t AExtent = 0) {
  std::vector<uint16_t> r = {AFunction};
  r.insert(r.end(), AWords.begin(), AWords.end());
  const std::vector<uint8_t> dib = SolidDib(0xFF0000);
  for (size_t i = 0; i < dib.size(); i += 2) r.push_back(uint16_t(dib[i] | (dib[i + 1] << 8)));
  if (!AExtent) AExtent = 20;
  return test::WmfOf({{0x020C, uint16_t(AExtent / 2), AExtent}, r});
}

// An EMF of 100 x 50 pixels whose window of 20 x 10 units fills it, with one bitmap record of the
// given type over it all.
std::vector<uint8_t> EmfBitmap(uint32_t AType) {
  TKDNEmfCanvas e(100, 50);
  e.SetMapMode(8);
  e.SetWindowExt(20, 10);
  e.SetViewportExt(100, 50);
  const std::vector<uint8_t> dib = SolidDib(0xFF0000);
  const uint32_t info = 40, bits = uint32_t(dib.size()) - info;
  TBytes body;
  if (AType == EMR_STRETCHDIBITS) {
    // bounds, destination x y, source x y cx cy, bitmap offsets and sizes, usage, copy, destination cx cy
    body = test::RecordBody({0, 0, 99, 49, 0, 0, 0, 0, 20, 10, 80, info, 80 + info, bits, 0, 0xCC0020, 20, 10});
  } else if (AType == EMR_SETDIBITSTODEVICE) {
    // bounds, destination x y, source x y cx cy, bitmap offsets and sizes, usage, first scan, scans
    body = test::RecordBody({0, 0, 99, 49, 0, 0, 0, 0, 20, 10, 76, info, 76 + info, bits, 0, 0, 10});
  } else {
    // bounds, destination x y cx cy, copy, source x y, source transform, background, usage,
    // bitmap offsets and sizes (and for a stretch, the source size)
    const bool stretch = AType == EMR_STRETCHBLT;
    const uint32_t off = stretch ? 108 : 100;
    body = test::RecordBody({0, 0, 99,         49, 0, 0,        20, 10,  0xCC0020, 0,          0,   0x3F800000,
                             0, 0, 0x3F800000, 0,  0, 0xFFFFFF, 0,  off, info,     off + info, bits});
    if (stretch) {
      const TBytes size = test::RecordBody({20, 10});
      body.insert(body.end(), size.begin(), size.end());
    }
  }
  body.insert(body.end(), dib.begin(), dib.end());
  e.RawRecord(AType, body);
  return e.Finish();
}

// Pictures that are metafiles holding a bitmap draw the bitmap in the PDF, as on the screen: the
// picture's middle is the bitmap's red when poppler paints the page.
TEST_F(PdfDeviceMetafileTest, MetafileBitmapsAreDrawn) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  const struct {
    const char *Name;
    std::vector<uint8_t> File;
  } cases[] = {
      // rop, usage, source height width y x, destination height width y x
      {"WMF stretch", WmfBitmap(0x0F43, {0x0020, 0x00CC, 0, 10, 20, 0, 0, 10, 20, 0, 0})},
      // rop, source height width y x, destination height width y x
      {"WMF stretch blit", WmfBitmap(0x0B41, {0x0020, 0x00CC, 10, 20, 0, 0, 10, 20, 0, 0})},
      // rop, source y x, destination height width y x (the source is as large as the destination)
      {"WMF blit", WmfBitmap(0x0940, {0x0020, 0x00CC, 0, 0, 10, 20, 0, 0})},
      // usage, scans, first scan, source y x, height, width, destination y x
      {"WMF to device", WmfBitmap(0x0D33, {0, 10, 0, 0, 0, 10, 20, 0, 0})},
      // Without the placeable header, the picture's size is its window's, in twips.
      {"WMF of no size",
       [] {
         std::vector<uint8_t> wmf = WmfBitmap(0x0B41, {0x0020, 0x00CC, 10, 20, 0, 0, 750, 1500, 0, 0}, 1500);
         return std::vector<uint8_t>(wmf.begin() + 22, wmf.end());
       }()},
      {"EMF stretch", EmfBitmap(EMR_STRETCHDIBITS)},
      {"EMF blit", EmfBitmap(EMR_BITBLT)},
      {"EMF stretch blit", EmfBitmap(EMR_STRETCHBLT)},
      {"EMF to device", EmfBitmap(EMR_SETDIBITSTODEVICE)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TPdfDocument doc;
    doc.SetDefaultPageWidth(200);
    doc.SetDefaultPageHeight(100);
    doc.AddPage();
    TKDNGDIPDF g(doc.Canvas());
    g.SetSize(200, 100);
    TKDNPictures pictures;
    TBytesStream stream(TBytes(c.File.begin(), c.File.end()));
    TKDNPicture *pict = pictures.AddPicture(&stream);
    ASSERT_NE(dynamic_cast<TKDNGraphicMetafile *>(pict), nullptr);
    TKDNGraphicPicture graphic(pict);
    graphic.FWidth = 100;
    graphic.FHeight = 50;
    g.DrawF(50, 25, &graphic);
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
    ASSERT_TRUE(read && w == 200 && h == 100) << w << "x" << h;
    // Inside the picture's box (50, 25 to 150, 75) red, outside it white.
    for (const auto &[x, y, colour] : {std::tuple{100, 50, 0xFF0000},
                                       {53, 28, 0xFF0000},
                                       {140, 66, 0xFF0000},
                                       {45, 50, 0xFFFFFF},
                                       {100, 80, 0xFFFFFF},
                                       {155, 50, 0xFFFFFF}}) {
      const uint8_t *p = rgb.data() + (size_t(y) * w + x) * 3;
      EXPECT_EQ((p[0] << 16) | (p[1] << 8) | p[2], colour) << "at " << x << ", " << y;
    }
    // The picture in twips reaches its box's corner: the whole-unit bounds of its tiny form cut
    // off its last row and column before.
    if (std::string(c.Name) == "WMF of no size") {
      const uint8_t *p = rgb.data() + (size_t(73) * w + 148) * 3;
      EXPECT_EQ((p[0] << 16) | (p[1] << 8) | p[2], 0xFF0000);
    }
  }
}

}  // namespace
}  // namespace kdn
