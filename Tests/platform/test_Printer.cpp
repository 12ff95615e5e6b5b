#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "RequireTool.h"
#include "TestSupport.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"
#include "system/KDNPrinterFile.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  // One folder per test and process: ctest runs the tests side by side.
  fs::path Path = fs::temp_directory_path() /
                  ("quorvel_printer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "_" + std::to_string(::getpid()));
  TempDir() {
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TempDir() { fs::remove_all(Path); }
  String File(const char *name) const { return UTF8ToString((Path / name).string()); }
};

// Prints two pages: a red square on the first, a blue one on the second, each 50 x 50 pixels
// at (10, 20).
void PrintTwoPages(TKDNPrinterFile &p) {
  p.BeginDoc();
  for (int page = 0; page < 2; ++page) {
    if (page) p.NewPage(nullptr);
    auto *cr = static_cast<cairo_t *>(p.Handle());
    ASSERT_NE(cr, nullptr);
    cairo_set_source_rgb(cr, page ? 0 : 1, 0, page ? 1 : 0);
    cairo_rectangle(cr, 10, 20, 50, 50);
    cairo_fill(cr);
    EXPECT_EQ(p.PageNumber(), page + 1);
  }
  p.EndDoc();
}

// The page count pdfinfo reports.
int PdfPages(const fs::path &pdf) {
  std::string cmd = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(cmd.c_str(), "r"), pclose);
  char line[512];
  while (pipe && fgets(line, sizeof line, pipe.get())) {
    int n = 0;
    if (std::sscanf(line, "Pages: %d", &n) == 1) return n;
  }
  return 0;
}

}  // namespace

TEST(PrinterFile, PrintsPngPages) {
  TempDir dir;
  TKDNPrinterFile p;
  p.SetOutput(kpoPNG);
  p.SetFileName(dir.File("out.png"));
  EXPECT_EQ(p.PageWidth(), 794);  // A4 at 96 pixels per inch
  EXPECT_EQ(p.PageHeight(), 1123);
  p.SetPageWidth(120);
  p.SetPageHeight(90);
  PrintTwoPages(p);
  EXPECT_FALSE(p.Printing());
  ASSERT_EQ(p.WrittenFiles().size(), 2u);
  const uint32_t colours[2] = {0xFFFF0000, 0xFF0000FF};
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(p.PageFileName(page), dir.File(page == 1 ? "out-1.png" : "out-2.png"));
    std::string bytes = kdn::test::ReadFileBytes(StringToUTF8(p.PageFileName(page)));
    TKDNRasterImage img = KDNDecodePNG(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    ASSERT_EQ(img.Width, 120);
    ASSERT_EQ(img.Height, 90);
    EXPECT_EQ(img.At(0, 0), 0xFFFFFFFFu);  // paper
    EXPECT_EQ(img.At(35, 45), colours[page - 1]);
    EXPECT_EQ(img.At(65, 45), 0xFFFFFFFFu);
  }
}

TEST(PrinterFile, PrintsOnePdfWithAPagePerPage) {
  TempDir dir;
  TKDNPrinterFile p;
  p.SetFileName(dir.File("out.pdf"));
  p.SetTitle(u"Two pages");
  p.SetPixelsPerInch(144);
  EXPECT_EQ(p.PageWidth(), 1191);
  PrintTwoPages(p);
  const fs::path pdf = dir.Path / "out.pdf";
  EXPECT_EQ(kdn::test::ReadFileBytes(pdf).substr(0, 5), "%PDF-");
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdfinfo"), "poppler-utils");
  EXPECT_EQ(PdfPages(pdf), 2);
}

TEST(PrinterFile, NewPageHandlerTakesOverThePageBreak) {
  TempDir dir;
  TKDNPrinterFile p;
  p.SetOutput(kpoPNG);
  p.SetFileName(dir.File("h.png"));
  p.SetPageWidth(10);
  p.SetPageHeight(10);
  TObject section;
  int calls = 0;
  p.OnNewPage = [&](TObject *sender) {
    ++calls;
    EXPECT_EQ(sender, &p);
    EXPECT_EQ(p.SEP(), &section);
  };
  p.BeginDoc();
  p.NewPage(&section);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p.PageNumber(), 1);  // no page was started
  p.EndDoc();
  EXPECT_EQ(p.WrittenFiles().size(), 1u);
}

TEST(PrinterFile, JobStatesAndAbort) {
  TempDir dir;
  TKDNPrinterFile p;
  auto message = [](const std::function<void()> &f) {
    try {
      f();
    } catch (const Exception &e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message([&] { p.BeginDoc(); }),
            "No printer is available: no printer is set up in the printing system and no file to print to is named");
  EXPECT_EQ(message([&] { p.EndDoc(); }), "Printer is not printing");
  EXPECT_EQ(message([&] { p.NewPage(nullptr); }), "Printer is not printing");
  EXPECT_EQ(p.Handle(), nullptr);

  p.SetOutput(kpoPNG);
  p.SetFileName(dir.File("a.png"));
  p.SetPageWidth(20);
  p.SetPageHeight(10);
  p.SetPortrait(false);
  EXPECT_EQ(p.PageWidth(), 10);  // turning swaps the sides
  EXPECT_EQ(p.PageHeight(), 20);
  p.BeginDoc();
  EXPECT_EQ(message([&] { p.BeginDoc(); }), "Printing in progress");
  EXPECT_EQ(message([&] { p.SetPixelsPerInch(300); }), "Cannot change the resolution while printing");
  p.NewPage(nullptr);
  EXPECT_TRUE(fs::exists(dir.Path / "a-1.png"));
  p.Abort();
  EXPECT_TRUE(p.Aborted());
  EXPECT_FALSE(p.Printing());
  EXPECT_FALSE(fs::exists(dir.Path / "a-1.png"));  // an aborted job leaves nothing behind

  p.SetFileName(UTF8ToString((dir.Path / "missing folder" / "x.pdf").string()));
  p.SetOutput(kpoPDF);
  EXPECT_EQ(message([&] { p.BeginDoc(); }), "Cannot create the print file " +
                                                (dir.Path / "missing folder" / "x.pdf").string() +
                                                ": No such file or directory");
  EXPECT_FALSE(p.Printing());
  // The name says what the job writes, whatever Output was: pictures for ".png", a PDF document
  // for ".pdf"; never one kind under the other's name.
  const struct {
    TKDNPrintOutput Set;
    const char *Name, *Written, *Magic;
    TKDNPrintOutput Is;
  } named[] = {{kpoPDF, "named.png", "named-1.png", "\x89PNG", kpoPNG},
               {kpoPNG, "named.pdf", "named.pdf", "%PDF", kpoPDF},
               {kpoPDF, "NAMED.PNG", "NAMED-1.PNG", "\x89PNG", kpoPNG}};
  for (const auto &n : named) {
    SCOPED_TRACE(n.Name);
    p.SetOutput(n.Set);
    p.SetFileName(UTF8ToString((dir.Path / n.Name).string()));
    p.BeginDoc();
    p.EndDoc();
    EXPECT_EQ(p.Output(), n.Is);
    EXPECT_EQ(test::ReadFileBytes(dir.Path / n.Written).substr(0, 4), n.Magic);
    if (std::string(n.Written) != n.Name) {
      EXPECT_FALSE(fs::exists(dir.Path / n.Name));
    }
  }
  EXPECT_GT(p.Fonts()->Count(), 0);
  EXPECT_EQ(p.Copies(), 1);
}
