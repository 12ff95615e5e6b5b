#pragma once
// What the preview and print tests of both front ends share: a document of three pages, the
// picture a preview painted, the comparison of two pictures, the words of a text, a test that
// prints through the file printer into a folder of its own, and the checks both print components
// pass.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNDefs.h"
#include "foundation/KDNFramework.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "system/KDNPrinterFile.h"
#include "ui/KDNUiPrinter.h"

namespace kdn::test {

// Three pages: the first two paragraphs end in page breaks.
inline void ThreePages(TKDNLogDocEditor *ADoc) {
  TKDNLogParas *paras = ADoc->Paras();
  paras->SetPlainText(u"one");
  paras->GetParas(0)->Runs()->AddBreak(acrbtPageBreak);
  paras->AppendPara(u"two")->Runs()->AddBreak(acrbtPageBreak);
  paras->AppendPara(u"three");
  ADoc->SetDirty(true);
}

// The pixels of an image surface.
inline TKDNRasterImage ImageOf(cairo_surface_t *ASurface) {
  TKDNRasterImage img;
  img.Resize(cairo_image_surface_get_width(ASurface), cairo_image_surface_get_height(ASurface));
  cairo_surface_flush(ASurface);
  const int stride = cairo_image_surface_get_stride(ASurface);
  const unsigned char *data = cairo_image_surface_get_data(ASurface);
  for (int y = 0; y < img.Height; ++y)
    std::memcpy(img.Pixels.data() + size_t(y) * img.Width, data + size_t(y) * stride, 4 * size_t(img.Width));
  return img;
}

// A PNG file's pixels.
inline TKDNRasterImage PngFile(const std::filesystem::path &AFile) {
  const std::string bytes = ReadFileBytes(AFile);
  return KDNDecodePNG(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// How many pixels of the top left AWidth x AHeight of two pictures differ by more than 48 in a
// channel (text rasterised by another font build moves a few; a wrong picture, many).
inline size_t PixelsOff(const TKDNRasterImage &AGot, const TKDNRasterImage &AWant, int AWidth, int AHeight) {
  size_t off = 0;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const uint32_t a = AGot.At(x, y), b = AWant.At(x, y);
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48) {
          ++off;
          break;
        }
    }
  return off;
}

// The words of a text, parted by blanks.
inline std::vector<std::string> Words(const std::string &AText) {
  std::vector<std::string> words;
  std::istringstream in(AText);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The words of AWant that AShown does not hold.
inline std::vector<std::string> MissingWords(const std::vector<std::string> &AWant, std::vector<std::string> AShown) {
  std::sort(AShown.begin(), AShown.end());
  std::vector<std::string> missing;
  for (const std::string &w : AWant)
    if (!std::binary_search(AShown.begin(), AShown.end(), w)) missing.push_back(w);
  return missing;
}

// A test that prints through the file printer into a folder of its own (ABase starts the front
// end); the printer has its plain file back end again after it.
template <class ABase>
struct TPrintTestOf : ABase {
  std::filesystem::path Dir;
  void SetUp() override {
    ABase::SetUp();
    Dir = FreshTestFolder("quorvel-print-");
  }
  void TearDown() override {
    Printer()->SetBackEnd(std::make_unique<TKDNPrinterFile>());
    std::filesystem::remove_all(Dir);
  }
  // The printer writes AOutput to the file AName of the folder; the back end it now has.
  TKDNPrinterFile *UseFilePrinter(TKDNPrintOutput AOutput, const std::string &AName) {
    auto file = std::make_unique<TKDNPrinterFile>();
    file->SetOutput(AOutput);
    file->SetFileName(UTF8ToString((Dir / AName).string()));
    TKDNPrinterFile *result = file.get();
    Printer()->SetBackEnd(std::move(file));
    return result;
  }
};

// The checks both front ends' print components pass, for a document core ACore and a print
// component APrint of one front end.

// The page range reads back as given, the impossible ones as the whole document; without a
// document nothing is printed, not even a job begun.
template <class APrint>
void ExpectPrintPageRangeReadsBackAsGiven() {
  APrint print(nullptr);
  struct Case {
    Integer set;
    Integer first, last;  // what reads back
  } cases[] = {{0, 1, INT_MAX}, {-3, 1, INT_MAX}, {INT_MAX, 1, INT_MAX}, {5, 5, 5}, {1, 1, 1}};
  for (const Case &c : cases) {
    print.SetFirstPage(c.set);
    print.SetLastPage(c.set);
    EXPECT_EQ(print.GetFirstPage(), c.first) << c.set;
    EXPECT_EQ(print.GetLastPage(), c.last) << c.set;
  }
  print.Print();
  EXPECT_FALSE(G_KDNPrinter->Printing());
}

// The PDF file the printer wrote of ADoc has the document's pages and every word of its
// plain-text save (an 8-bit text: its words with other characters are left out; pdftotext reads
// tabbed lines in its own order).
template <class ACore>
void ExpectPdfHasThePagesAndTheText(ACore &ADoc, const std::filesystem::path &APdf) {
  const Integer pages = ADoc.Editor()->Pages()->Count();
  ASSERT_GT(pages, 0);
  const std::string info = CommandOutput("pdfinfo '" + APdf.string() + "'");
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + at + 6), pages) << info;
  TMemoryStream text;
  ADoc.SaveToStream(&text, aftTXT);
  std::vector<std::string> want =
      Words(std::string(reinterpret_cast<const char *>(text.Memory()), size_t(text.Size())));
  std::erase_if(want,
                [](const std::string &w) { return std::any_of(w.begin(), w.end(), [](char c) { return c & 0x80; }); });
  ASSERT_GT(want.size(), 10u);
  const std::vector<std::string> missing =
      MissingWords(want, Words(CommandOutput("pdftotext -enc UTF-8 '" + APdf.string() + "' -")));
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << want.size()
                               << " words missing: " << ::testing::PrintToString(missing);
}

// The export entry paints on the given device and starts each further page through the printer.
template <class ACore, class APrint>
void ExpectPrintOnADeviceStartsPagesThroughThePrinter() {
  ACore q;
  ThreePages(q.Editor());
  APrint print(nullptr);
  print.SetDocument(q.Editor());
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 794, 1123);
  cairo_t *cr = cairo_create(surface);
  TKDNGDIWin gdi;
  gdi.SetSize(794, 1123);
  gdi.BeginPrint(cr);
  int starts = 0;
  G_KDNPrinter->OnNewPage = [&](TObject *) { ++starts; };
  print._SaveArea(794, 1123, &gdi);
  print.Print(&gdi);
  print._RestoreArea();
  G_KDNPrinter->OnNewPage = nullptr;
  gdi.EndPrint();
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(q.Editor()->Dirty());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace kdn::test
