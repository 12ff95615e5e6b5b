// The PDF graphics device draws a document's EMF pictures as forms replayed from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "PDF/KDNGDIPDF.h"
#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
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

TEST_F(PdfDeviceMetafileTest, WindowsMetafilesAreReplayedAsTheirEnhancedForm) {
  TPdfDocument doc;
  doc.AddPage();
  TKDNGDIPDF g(doc.Canvas());
  g.SetSize(595, 842);
  TKDNPictures pictures;
  // A red rectangle (brush, no pen, rectangle: bottom, right, top, left).
  TBytesStream stream(test::WmfOf({{0x02FC, 0, 0x00FF, 0x0000, 0}, {0x02FA, 5, 0, 0, 0, 0}, {0x012D, 0},
                                   {0x012D, 1}, {0x041B, 30, 40, 10, 10}}));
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

}  // namespace
}  // namespace kdn
