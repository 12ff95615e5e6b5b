// The preview control and the print component: scroll ranges, wheel, page range, the logo,
// pictures of corpus documents at 600 x 400 against the golden pictures in Tests/data/preview
// (after scrolling and resizing too), and printing to the file printer as PNG pages and as PDF.
//
// The golden pictures were made by this test with QUORVEL_UPDATE_GOLDEN=1 and looked at; a view
// may differ from them in a few pixels (text rasterised by another font build), not more.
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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PreviewTesting.h"
#include "RequireTool.h"
#include "TestSupport.h"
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
#include "vcl/KDNPreviewVcl.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

struct PreviewTest : ::testing::Test {
  void SetUp() override { KDNVclStartup(); }
};

// A preview of a document on a form: the scroll area is W x H (the scroll bars come on top).
struct View {
  TCustomControl Form{nullptr};
  TKDNPreviewVcl *Preview;
  explicit View(Integer AW, Integer AH) {
    Preview = KDNOwned<TKDNPreviewVcl>(&Form);
    Preview->SetParent(&Form);
    Form.SetBounds(0, 0, AW + KDNScrollBarSize, AH + KDNScrollBarSize);
    Preview->SetBounds(0, 0, AW + KDNScrollBarSize, AH + KDNScrollBarSize);
  }
};

// Compares with the golden picture: at most 0.5 % of the pixels may differ by more than 48 in a
// channel. With QUORVEL_UPDATE_GOLDEN set the picture is written instead.
void ExpectGolden(cairo_surface_t *ASurface, const std::string &AName) {
  ASSERT_NE(ASurface, nullptr);
  const TKDNRasterImage got = test::ImageOf(ASurface);
  const fs::path file = test::DataFile("preview/" + AName + ".png");
  if (std::getenv("QUORVEL_UPDATE_GOLDEN")) {
    const TBytes png = KDNEncodePNG(got);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
    return;
  }
  ASSERT_TRUE(fs::exists(file)) << file;
  const TKDNRasterImage want = test::PngFile(file);
  ASSERT_EQ(want.Width, got.Width) << AName;
  ASSERT_EQ(want.Height, got.Height) << AName;
  const size_t off = test::PixelsOff(got, want, got.Width, got.Height);
  EXPECT_LE(off, got.Pixels.size() / 200) << AName << ": " << off << " pixels differ";
}

TEST_F(PreviewTest, ScrollRangeCountsEveryPageAgainstTheArea) {
  TQuorvelVcl q;
  test::ThreePages(q.Editor());
  View v(600, 600);
  EXPECT_EQ(v.Preview->PgExtraPix(), 0);  // no parent when it was made
  v.Preview->SetDocument(q.Editor());
  ASSERT_NE(v.Preview->PaintSurface(), nullptr);
  ASSERT_EQ(q.Editor()->Pages()->Count(), 3);
  // Laid out once: painting again does not lay it out again.
  EXPECT_FALSE(q.Editor()->Dirty());
  const double ph = v.Preview->PaintDocument()->Area()->Height();
  EXPECT_NEAR(ph, 1123, 0.5);
  // Three pages and the gap of 20 points above each and below the last.
  const double gap = 20.0 * 96 / 72;
  EXPECT_EQ(v.Preview->VScroll()->Max(), static_cast<Integer>(std::ceil(3 * ph + 4 * gap - 600 - 1e-6)));
  EXPECT_EQ(v.Preview->GetVertScroll()->Max(), v.Preview->VScroll()->Max());
  // Two notches towards the user: 30 pixels down; at the end the view stays there.
  v.Preview->WMMouseWheel(-240, {}, 0, 0);
  EXPECT_EQ(v.Preview->VScroll()->Position(), 30);
  EXPECT_EQ(v.Preview->PaintDocument()->ScrollY(), 30);
  v.Preview->WMMouseWheel(-120 * 1000, {}, 0, 0);
  const Integer max = v.Preview->VScroll()->Max();
  EXPECT_EQ(v.Preview->VScroll()->Position(), max);
  v.Preview->WMMouseWheel(-240, {}, 0, 0);
  EXPECT_EQ(v.Preview->VScroll()->Position(), max);
  v.Preview->WMMouseWheel(120 * 1000, {}, 0, 0);
  EXPECT_EQ(v.Preview->VScroll()->Position(), 0);
  // A taller view has a smaller range at once, without a new layout.
  v.Form.SetBounds(0, 0, 617, 817);
  v.Preview->SetBounds(0, 0, 617, 817);
  EXPECT_EQ(v.Preview->VScroll()->Max(), max - 200);
}

// At the end of both ranges the view shows the last page's bottom and the gap below it, and the
// right edge of the widest page: an A3 section after a Letter one, and a landscape page in a view
// narrower than it.
TEST_F(PreviewTest, TheScrollRangesReachEveryPagesEnd) {
  for (const char *name : {"a3_after_letter", "landscape_letter"}) {
    SCOPED_TRACE(name);
    TQuorvelVcl q;
    q.LoadFromFile(UTF8ToString(test::DataFile(std::string("print-sheets/") + name + ".docx").string()));
    View v(600, 500);
    v.Preview->SetDocument(q.Editor());
    ASSERT_NE(v.Preview->PaintSurface(), nullptr);
    TKDNPhyPages *pages = q.Editor()->Pages();
    ASSERT_GT(pages->Count(), 0);
    // The sizes the file gives its pages, at 96 pixels to the inch, and 20 points between pages.
    const double px = 96.0 / 72, gap = 20 * px;
    double height = gap, widest = 0;
    for (Integer i = 0; i < pages->Count(); ++i) {
      TKDNSEP *sep = pages->GetItems(i)->SEP() ? pages->GetItems(i)->SEP() : q.Editor()->SEP();
      height += sep->GetPageHeight() * px + gap;
      widest = std::max(widest, sep->GetPageWidth() * px);
    }
    EXPECT_NEAR(v.Preview->VScroll()->Max(), height - 500, 1);
    EXPECT_NEAR(v.Preview->HScroll()->Max(), widest - 600, 1);
    v.Preview->VScroll()->SetPosition(v.Preview->VScroll()->Max());
    v.Preview->HScroll()->SetPosition(v.Preview->HScroll()->Max());
    const TKDNPhyPage *last = pages->GetItems(pages->Count() - 1);
    EXPECT_NEAR(last->FAbsY2 + gap, 500, 1);
    double right = 0;
    for (Integer i = 0; i < pages->Count(); ++i) right = std::max(right, pages->GetItems(i)->FAbsX2);
    EXPECT_NEAR(right, 600, 1);
  }
}

TEST_F(PreviewTest, ShowMarginsPaintsAtOnceButNotWhileLoading) {
  struct Counting : TKDNPreviewVcl {
    using TKDNPreviewVcl::TKDNPreviewVcl;
    int Paints = 0;
    void Paint() override {
      ++Paints;
      TKDNPreviewVcl::Paint();
    }
  };
  TQuorvelVcl q;
  Counting p(nullptr);
  p.SetShowMargins(true);  // no document: nothing to paint
  EXPECT_EQ(p.Paints, 0);
  p.SetDocument(q.Editor());
  p.SetLoading(true);
  p.SetShowMargins(false);
  EXPECT_EQ(p.Paints, 0);
  p.SetLoading(false);
  p.SetShowMargins(true);
  EXPECT_EQ(p.Paints, 1);
  EXPECT_TRUE(p.ShowMargins());
}

TEST_F(PreviewTest, WithoutADocumentTheLogoShows) {
  View v(583, 383);
  cairo_surface_t *s = v.Preview->PaintSurface();
  ASSERT_NE(s, nullptr);
  const TKDNRasterImage img = test::ImageOf(s);
  EXPECT_EQ(img.At(0, 0), 0xFF000000u);      // the frame
  EXPECT_EQ(img.At(300, 300), 0xFFFFFFFFu);  // white inside
  ExpectGolden(s, "logo");
}

TEST_F(PreviewTest, PrintPageRangeReadsBackAsGiven) {
  test::ExpectPrintPageRangeReadsBackAsGiven<TKDNPrintVcl>();
}

// ---- Corpus pictures ----

struct CorpusView {
  const char *file;
  const char *golden;
};

TEST_F(PreviewTest, CorpusDocumentsLookAsTheGoldenPictures) {
  KDN_REQUIRE_CORPUS();
  const CorpusView views[] = {{"pandoc-0_level_headers.docx", "headers"},
                              {"pandoc-image.docx", "image"},
                              {"pandoc-table_one_header_row.docx", "table"}};
  for (const CorpusView &c : views) {
    TQuorvelVcl q;
    q.LoadFromFile(UTF8ToString((test::CorpusDir() / "docx" / c.file).string()));
    View v(583, 383);
    v.Preview->SetDocument(q.Editor());
    ExpectGolden(v.Preview->PaintSurface(), c.golden);
  }
}

TEST_F(PreviewTest, ScrolledAndResizedViewsLookAsTheGoldenPictures) {
  KDN_REQUIRE_CORPUS();
  TQuorvelVcl q;
  q.LoadFromFile(UTF8ToString((test::CorpusDir() / "docx/pandoc-0_level_headers.docx").string()));
  View v(583, 383);
  v.Preview->SetDocument(q.Editor());
  v.Preview->PaintSurface();
  // Down across the first page break, and to the right.
  for (int i = 0; i < 70; ++i) v.Preview->WMMouseWheel(-120, {}, 0, 0);
  v.Preview->HScroll()->SetPosition(100);
  ExpectGolden(v.Preview->PaintSurface(), "headers-scrolled");
  v.Form.SetBounds(0, 0, 400, 300);
  v.Preview->SetBounds(0, 0, 400, 300);
  ExpectGolden(v.Preview->PaintSurface(), "headers-resized");
}

// ---- Printing ----

struct PrintTest : test::TPrintTestOf<PreviewTest> {
  size_t Files() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(Dir)) ++n;
    return n;
  }
};

TEST_F(PrintTest, FilePrinterGivesAPicturePerPageOfTheRange) {
  TQuorvelVcl q;
  test::ThreePages(q.Editor());
  TKDNPrinterFile *printer = UseFilePrinter(kpoPNG, "page.png");
  TKDNPrintVcl print(nullptr);
  print.SetDocument(q.Editor());
  print.Print();
  EXPECT_EQ(printer->WrittenFiles().size(), 3u);
  EXPECT_TRUE(q.Editor()->Dirty());  // the screen lays it out again for itself
  // The first page shows ink; each page is a sheet of the printer's size.
  const TKDNRasterImage page = test::PngFile(Dir / "page-1.png");
  EXPECT_EQ(page.Width, printer->GetPageWidth());
  size_t ink = 0;
  for (uint32_t p : page.Pixels) ink += (p & 0xFF) < 128;
  EXPECT_GT(ink, 20u);
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  print.SetFirstPage(2);
  print.SetLastPage(3);
  print.Print();
  EXPECT_EQ(Files(), 2u);
}

TEST_F(PrintTest, PdfHasThePagesAndTheTextOfTheDocument) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo") && test::HaveCommand("pdftotext"), "poppler-utils");
  TQuorvelVcl q;
  q.LoadFromFile(UTF8ToString((test::CorpusDir() / "docx/pandoc-lists.docx").string()));
  UseFilePrinter(kpoPDF, "out.pdf");
  TKDNPrintVcl print(nullptr);
  print.SetDocument(q.Editor());
  print.Print();
  test::ExpectPdfHasThePagesAndTheText(q, Dir / "out.pdf");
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
  TQuorvelVcl q;
  test::ThreePages(q.Editor());
  TKDNPrintVcl print(nullptr);
  print.SetDocument(q.Editor());
  EXPECT_EQ(test::ThrownMessage([&] { print.Print(); }), "paper jam");
  EXPECT_FALSE(G_KDNPrinter->Printing());
  EXPECT_EQ(Files(), 0u);
  EXPECT_TRUE(q.Editor()->Dirty());
  EXPECT_FALSE(print.GDI()->Printing());
  TKDNPrinterFile *printer = UseFilePrinter(kpoPNG, "page.png");
  print.Print();
  EXPECT_EQ(printer->WrittenFiles().size(), 3u);
}

// A printer whose sheets are A4 portrait whatever is printed on them, as the printing system's
// are: it writes them into a PDF file through a file printer it holds.
struct FixedSheets : TKDNPrinter {
  TKDNPrinterFile File;
  explicit FixedSheets(const fs::path &APdf) { File.SetFileName(UTF8ToString(APdf.string())); }
  Integer GetPageHeight() override { return File.GetPageHeight(); }
  Integer GetPageNumber() override { return File.GetPageNumber(); }
  Integer GetPageWidth() override { return File.GetPageWidth(); }
  bool GetPortrait() override { return true; }
  String GetTitle() override { return File.GetTitle(); }
  void SetPageHeight(Integer) override {}
  void SetPageNumber(Integer) override {}
  void SetPageWidth(Integer) override {}
  void SetPortrait(bool) override {}
  void SetTitle(const String &AValue) override { File.SetTitle(AValue); }
  void Abort() override { File.Abort(); }
  void BeginDoc() override { File.BeginDoc(); }
  void EndDoc() override { File.EndDoc(); }
  void NewPage(TObject *ASEP) override { File.NewPage(ASEP); }
  void Refresh() override {}
  bool Aborted() override { return File.Aborted(); }
  Integer Copies() override { return 1; }
  Integer Count() override { return 0; }
  TStringList *Fonts() override { return File.Fonts(); }
  bool Printing() override { return File.Printing(); }
  void *Handle() override { return File.Handle(); }
  String OutputFile() override { return File.OutputFile(); }
};

// The sizes "W x H" in points pdfinfo gives the pages of a PDF, rounded.
std::vector<std::string> PdfPageSizes(const std::string &APdf) {
  const std::string info = test::CommandOutput("pdfinfo -f 1 -l 9999 '" + APdf + "'");
  std::vector<std::string> sizes;
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);) {
    double w = 0, h = 0;
    int page = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3)
      sizes.push_back(std::to_string(static_cast<int>(std::floor(w + 0.5))) + " x " +
                      std::to_string(static_cast<int>(std::floor(h + 0.5))));
  }
  return sizes;
}

// Pages larger than the sheet, or lying the other way, show all of themselves when printed: into
// a file, each page on a sheet of its own size; on a printer's fixed A4 portrait sheets, turned
// and made smaller. Every word the fixture's script wrote is in pdftotext's reading of the job
// (it leaves out what lies past a sheet's edge).
TEST_F(PrintTest, EveryPageShowsAllOfItselfOnItsSheet) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo") && test::HaveCommand("pdftotext"), "poppler-utils");
  const struct {
    const char *Name;
    std::vector<std::string> OwnSizes;
  } cases[] = {{"landscape_letter", {"792 x 612"}}, {"a3_after_letter", {"612 x 792", "842 x 1191"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string base = std::string("print-sheets/") + c.Name;
    std::vector<std::string> want = test::Words(test::ReadFileBytes(test::DataFile(base + ".words")));
    TQuorvelVcl q;
    q.LoadFromFile(UTF8ToString(test::DataFile(base + ".docx").string()));
    for (const bool fixed : {false, true}) {
      SCOPED_TRACE(fixed ? "A4 portrait sheets" : "a file");
      const fs::path pdf = Dir / (std::string(c.Name) + (fixed ? "-fixed.pdf" : ".pdf"));
      if (fixed)
        Printer()->SetBackEnd(std::make_unique<FixedSheets>(pdf));
      else
        UseFilePrinter(kpoPDF, pdf.filename().string());
      TKDNPrintVcl print(nullptr);
      print.SetDocument(q.Editor());
      print.Print();
      const std::vector<std::string> sizes = PdfPageSizes(pdf.string());
      ASSERT_FALSE(sizes.empty());
      if (fixed) {
        // A4 at the printer's 96 pixels to the inch: 794 x 1123 pixels.
        for (const std::string &size : sizes) EXPECT_EQ(size, "596 x 842");
      } else {
        // The distinct sizes, in order.
        std::vector<std::string> own;
        for (const std::string &size : sizes)
          if (own.empty() || own.back() != size) own.push_back(size);
        EXPECT_EQ(own, c.OwnSizes);
      }
      const std::vector<std::string> missing =
          test::MissingWords(want, test::Words(test::CommandOutput("pdftotext -enc UTF-8 '" + pdf.string() + "' -")));
      EXPECT_TRUE(missing.empty()) << missing.size() << " of " << want.size()
                                   << " words missing: " << ::testing::PrintToString(missing);
    }
  }
}

// The export entry paints on the given device and starts each further page through the printer.
TEST_F(PrintTest, PrintOnADeviceStartsPagesThroughThePrinter) {
  test::ExpectPrintOnADeviceStartsPagesThroughThePrinter<TQuorvelVcl, TKDNPrintVcl>();
}

}  // namespace
}  // namespace kdn
