// The FMX preview and print components: scroll ranges, wheel, page range and the white logo;
// corpus documents previewed as the VCL preview shows them (its golden pictures in
// Tests/data/preview, the same device underneath), after scrolling and resizing too; printing to
// the file printer as PNG pages and as a PDF with the document's pages and text.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "PreviewTesting.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "fmx/KDNPreviewFmx.h"
#include "fmx/QuorvelFmx.h"
#include "fmx/QuorvelFmxStart.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiPrinter.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A preview of a document on a form: the scroll area is W x H (the bars come on top).
struct View {
  TFmxControl Form{nullptr};
  TKDNPreviewFmx *Preview;
  View(Integer AW, Integer AH) {
    Preview = KDNOwned<TKDNPreviewFmx>(&Form);
    Preview->SetParent(&Form);
    Form.SetBounds(0, 0, AW + 17, AH + 18);
    Preview->SetBounds(0, 0, AW + 17, AH + 18);
  }
};

// The pages the preview shows (its device's part of the surface) against the VCL preview's golden
// picture of the same view: at most 0.5 % of the pixels may differ by more than 48 in a channel.
void ExpectAsVclGolden(TKDNPreviewFmx *APreview, const std::string &AName) {
  cairo_surface_t *surface = APreview->PaintSurface();
  ASSERT_NE(surface, nullptr);
  const TKDNRasterImage got = test::ImageOf(surface);
  const fs::path file = test::DataFile("preview/" + AName + ".png");
  ASSERT_TRUE(fs::exists(file)) << file;
  const TKDNRasterImage want = test::PngFile(file);
  const int w = std::min({APreview->GDI()->Width(), want.Width, got.Width});
  const int h = std::min({APreview->GDI()->Height(), want.Height, got.Height});
  ASSERT_GT(w, 300);
  ASSERT_GT(h, 200);
  const size_t off = test::PixelsOff(got, want, w, h);
  EXPECT_LE(off, size_t(w) * h / 200) << AName << ": " << off << " pixels differ";
}

struct PreviewTest : ::testing::Test {
  void SetUp() override { QuorvelFmxStart(); }
};

TEST_F(PreviewTest, ScrollRangeCountsEveryPageAgainstTheArea) {
  TQuorvelFmx q;
  test::ThreePages(q.Editor());
  View v(600, 600);
  EXPECT_EQ(v.Preview->PgExtraPix(), 0);  // no parent when it was made
  v.Preview->SetDocument(q.Editor());
  ASSERT_NE(v.Preview->PaintSurface(), nullptr);
  ASSERT_EQ(q.Editor()->Pages()->Count(), 3);
  EXPECT_FALSE(q.Editor()->Dirty());
  // Pages of 1123 pixels (A4 at 96 ppi, 1122.5 exactly) and four gaps of 26.7: about 0..2875.
  const double ph = v.Preview->PaintDocument()->Area()->Height();
  EXPECT_NEAR(ph, 1123, 0.5);
  // Three pages and the gap of 20 points above each and below the last.
  const Integer max = static_cast<Integer>(std::ceil(3 * ph + 4 * 20.0 * 96 / 72 - 600 - 1e-6));
  EXPECT_NEAR(max, 2875, 1);
  EXPECT_EQ(v.Preview->VScroll()->Max(), max);
  EXPECT_EQ(v.Preview->VScroll()->Min(), 0);
  EXPECT_DOUBLE_EQ(v.Preview->GetVertScroll()->Max(), max);
  // Two notches towards the user: 30 pixels down; at the end the view stays there.
  bool handled = false;
  v.Preview->MouseWheel({}, -240, handled);
  EXPECT_EQ(v.Preview->VScroll()->Position(), 30);
  EXPECT_EQ(v.Preview->PaintDocument()->ScrollY(), 30);
  v.Preview->MouseWheel({}, -120 * 1000, handled);
  EXPECT_EQ(v.Preview->VScroll()->Position(), max);
  v.Preview->MouseWheel({}, -240, handled);
  EXPECT_EQ(v.Preview->VScroll()->Position(), max);
  v.Preview->MouseWheel({}, 120 * 1000, handled);
  EXPECT_EQ(v.Preview->VScroll()->Position(), 0);
  // A taller view has a smaller range at once, without a new layout.
  v.Form.SetBounds(0, 0, 617, 818);
  v.Preview->SetBounds(0, 0, 617, 818);
  EXPECT_EQ(v.Preview->VScroll()->Max(), max - 200);
  // A preview made on a parent counts 20 points of extra space per page.
  auto *second = KDNOwned<TKDNPreviewFmx>(&v.Form);
  EXPECT_EQ(second->PgExtraPix(), 0);
  EXPECT_EQ(second->Caret()->Enabled(), false);  // no blinking caret in the preview
}

// Without a document the preview is white with the logo (no frame).
TEST_F(PreviewTest, WithoutADocumentTheLogoShowsOnWhite) {
  View v(583, 382);
  cairo_surface_t *s = v.Preview->PaintSurface();
  ASSERT_NE(s, nullptr);
  const TKDNRasterImage img = test::ImageOf(s);
  EXPECT_EQ(img.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img.At(300, 300), 0xFFFFFFFFu);
  size_t grey = 0, orange = 0, red = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 400; ++x) {
      const uint32_t p = img.At(x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      grey += r == g && g == b && r > 0x60 && r < 0xA0;
      orange += r > 0xE0 && g > 0x90 && g < 0xB0 && b < 0x30;
      red += r > 0xE0 && g < 0x30 && b < 0x30;
    }
  EXPECT_GT(grey, 100u);    // "KDN" and "Preview"
  EXPECT_GT(orange, 100u);  // the caption
  EXPECT_GT(red, 10u);      // the line in the red stroke
}

TEST_F(PreviewTest, PrintPageRangeReadsBackAsGiven) {
  test::ExpectPrintPageRangeReadsBackAsGiven<TKDNPrintFmx>();
}

struct CorpusView {
  const char *file;
  const char *golden;
};

TEST_F(PreviewTest, CorpusDocumentsLookAsInTheVclPreview) {
  KDN_REQUIRE_CORPUS();
  const CorpusView views[] = {{"pandoc-0_level_headers.docx", "headers"},
                              {"pandoc-image.docx", "image"},
                              {"pandoc-table_one_header_row.docx", "table"}};
  for (const CorpusView &c : views) {
    TQuorvelFmx q;
    q.LoadFromFile(UTF8ToString((test::CorpusDir() / "docx" / c.file).string()));
    View v(583, 383);
    v.Preview->SetDocument(q.Editor());
    ExpectAsVclGolden(v.Preview, c.golden);
  }
}

TEST_F(PreviewTest, ScrolledAndResizedViewsLookAsInTheVclPreview) {
  KDN_REQUIRE_CORPUS();
  TQuorvelFmx q;
  q.LoadFromFile(UTF8ToString((test::CorpusDir() / "docx/pandoc-0_level_headers.docx").string()));
  View v(583, 383);
  v.Preview->SetDocument(q.Editor());
  v.Preview->PaintSurface();
  bool handled = false;
  for (int i = 0; i < 70; ++i) v.Preview->MouseWheel({}, -120, handled);
  v.Preview->HScroll()->SetPosition(100);
  ExpectAsVclGolden(v.Preview, "headers-scrolled");
  v.Form.SetBounds(0, 0, 400, 300);
  v.Preview->SetBounds(0, 0, 400, 300);
  ExpectAsVclGolden(v.Preview, "headers-resized");
}

// ---- Printing ----

struct PrintTest : test::TPrintTestOf<PreviewTest> {};

TEST_F(PrintTest, FilePrinterGivesAPicturePerPageOfTheRange) {
  TQuorvelFmx q;
  test::ThreePages(q.Editor());
  TKDNPrinterFile *printer = UseFilePrinter(kpoPNG, "page.png");
  TKDNPrintFmx print(nullptr);
  print.SetDocument(q.Editor());
  print.Print();
  EXPECT_EQ(printer->WrittenFiles().size(), 3u);
  EXPECT_TRUE(q.Editor()->Dirty());
  const TKDNRasterImage page = test::PngFile(Dir / "page-1.png");
  EXPECT_EQ(page.Width, printer->GetPageWidth());
  size_t ink = 0;
  for (uint32_t p : page.Pixels) ink += (p & 0xFF) < 128;
  EXPECT_GT(ink, 20u);
  TKDNPrinterFile *again = UseFilePrinter(kpoPNG, "range.png");
  print.SetFirstPage(2);
  print.SetLastPage(3);
  print.Print();
  EXPECT_EQ(again->WrittenFiles().size(), 2u);
}

// The pages and words of the document, as the VCL print component gives them.
TEST_F(PrintTest, PdfHasThePagesAndTheTextOfTheDocument) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo") && test::HaveCommand("pdftotext"), "poppler-utils");
  TQuorvelFmx q;
  q.LoadFromFile(UTF8ToString((test::CorpusDir() / "docx/pandoc-lists.docx").string()));
  UseFilePrinter(kpoPDF, "out.pdf");
  TKDNPrintFmx print(nullptr);
  print.SetDocument(q.Editor());
  print.Print();
  test::ExpectPdfHasThePagesAndTheText(q, Dir / "out.pdf");
}

// Printed text keeps to the section's text width: a long paragraph ends before the right margin
// (it was laid out across the whole sheet and ran off its edge).
TEST_F(PrintTest, PrintedTextKeepsWithinTheMargins) {
  TQuorvelFmx q;
  String text;
  for (int i = 0; i < 60; ++i) text += u"margin words ";
  q.Editor()->Paras()->SetPlainText(text);
  q.Editor()->SetDirty(true);
  TKDNPrinterFile *printer = UseFilePrinter(kpoPNG, "page.png");
  TKDNPrintFmx print(nullptr);
  print.SetDocument(q.Editor());
  print.Print();
  ASSERT_EQ(printer->WrittenFiles().size(), 1u);
  const TKDNRasterImage page = test::PngFile(Dir / "page-1.png");
  int right = 0;
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x)
      if ((page.At(x, y) & 0xFF) < 128) right = std::max(right, x);
  // The section's right margin, as a share of its page width, is free of ink.
  TKDNSEP *sep = q.Editor()->SEP();
  const double free = sep->GetMargRight() / sep->GetPageWidth();
  EXPECT_GT(right, page.Width / 2);
  EXPECT_LT(right, page.Width * (1 - free * 0.8)) << right << " of " << page.Width;
}

// A failure while printing drops the job: nothing half-written stays and the next print works.
TEST_F(PrintTest, AFailureAbortsTheJobAndTheNextPrintWorks) {
  struct Failing : TKDNPrinterFile {
    void NewPage(TObject *) override { throw Exception(String(u"paper jam")); }
  };
  auto failing = std::make_unique<Failing>();
  failing->SetOutput(kpoPNG);
  failing->SetFileName(UTF8ToString((Dir / "page.png").string()));
  Printer()->SetBackEnd(std::move(failing));
  TQuorvelFmx q;
  test::ThreePages(q.Editor());
  TKDNPrintFmx print(nullptr);
  print.SetDocument(q.Editor());
  EXPECT_EQ(test::ThrownMessage([&] { print.Print(); }), "paper jam");
  EXPECT_FALSE(G_KDNPrinter->Printing());
  EXPECT_TRUE(fs::is_empty(Dir));
  EXPECT_FALSE(print.GDI()->Printing());
  TKDNPrinterFile *printer = UseFilePrinter(kpoPNG, "page.png");
  print.Print();
  EXPECT_EQ(printer->WrittenFiles().size(), 3u);
}

// The export entry paints on the given device and starts each further page through the printer.
TEST_F(PrintTest, PrintOnADeviceStartsPagesThroughThePrinter) {
  test::ExpectPrintOnADeviceStartsPagesThroughThePrinter<TQuorvelFmx, TKDNPrintFmx>();
}

}  // namespace
}  // namespace kdn
