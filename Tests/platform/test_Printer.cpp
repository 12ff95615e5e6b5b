#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "RequireTool.h"
#include "TestSupport.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"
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
  EXPECT_FALSE(fs::exists(dir.Path / "a-1.png"));  // put in place when the job is whole
  p.Abort();
  EXPECT_TRUE(p.Aborted());
  EXPECT_FALSE(p.Printing());
  EXPECT_FALSE(fs::exists(dir.Path / "a-1.png"));  // an aborted job leaves nothing behind

  p.SetFileName(UTF8ToString((dir.Path / "missing folder" / "x.pdf").string()));
  p.SetOutput(kpoPDF);
  EXPECT_EQ(message([&] { p.BeginDoc(); }), "Cannot create file \"" +
                                                (dir.Path / "missing folder" / "x.pdf").string() +
                                                "\". No such file or directory");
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

namespace {

// The page picture APage of the job into "NAME.png".
TKDNRasterImage PagePicture(const TKDNPrinterFile &p, Integer APage) {
  const std::string bytes = kdn::test::ReadFileBytes(StringToUTF8(p.PageFileName(APage)));
  return KDNDecodePNG(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

}  // namespace

// Consecutive pages of different sizes, the next page's size set before the page before is
// finished (as a print of a document's sections does it): each picture is its own page's size
// and holds what was drawn on it, a square of its own colour in the bottom right corner, and
// nothing read from past the page's memory (the sanitizer build reports such a read).
TEST(PrinterFile, PagesOfTwoSizesAreEachPicturedAtTheirOwnSize) {
  TempDir dir;
  const struct {
    int W, H;
    uint32_t Colour;
  } pages[] = {{120, 90, 0xFFFF0000}, {200, 300, 0xFF0000FF}, {60, 40, 0xFF00FF00}, {300, 20, 0xFFFF0000}};
  TKDNPrinterFile p;
  p.SetFileName(dir.File("sizes.png"));
  p.SetPageWidth(pages[0].W);
  p.SetPageHeight(pages[0].H);
  p.BeginDoc();
  for (size_t i = 0; i < std::size(pages); ++i) {
    if (i) p.NewPage(nullptr);
    if (i + 1 < std::size(pages)) {
      p.SetPageWidth(pages[i + 1].W);
      p.SetPageHeight(pages[i + 1].H);
    }
    auto *cr = static_cast<cairo_t *>(p.Handle());
    cairo_set_source_rgb(cr, (pages[i].Colour >> 16 & 0xFF) / 255.0, (pages[i].Colour >> 8 & 0xFF) / 255.0,
                         (pages[i].Colour & 0xFF) / 255.0);
    cairo_rectangle(cr, pages[i].W - 10, pages[i].H - 10, 10, 10);
    cairo_fill(cr);
  }
  p.EndDoc();
  ASSERT_EQ(p.WrittenFiles().size(), std::size(pages));
  for (size_t i = 0; i < std::size(pages); ++i) {
    SCOPED_TRACE(i + 1);
    const TKDNRasterImage img = PagePicture(p, static_cast<Integer>(i + 1));
    ASSERT_EQ(img.Width, pages[i].W);
    ASSERT_EQ(img.Height, pages[i].H);
    int ink = 0, square = 0;
    for (int y = 0; y < img.Height; ++y)
      for (int x = 0; x < img.Width; ++x) {
        const uint32_t c = img.At(x, y);
        if (c == pages[i].Colour && x >= img.Width - 10 && y >= img.Height - 10) ++square;
        else if (c != 0xFFFFFFFFu) ++ink;
      }
    EXPECT_EQ(square, 100);
    EXPECT_EQ(ink, 0) << "pixels that are neither paper nor the page's square";
  }
}

// A job's files replace older ones only when the job is whole: a job stopped or failing on the
// way leaves the older PDF file and the older pictures as they were, and the next job replaces
// them.
TEST(PrinterFile, AnOlderFileStaysUntilTheNewOneIsWhole) {
  TempDir dir;
  for (const char *name : {"old.pdf", "old.png"}) {
    SCOPED_TRACE(name);
    TKDNPrinterFile p;
    p.SetFileName(dir.File(name));
    const fs::path first = std::string(name) == "old.pdf" ? dir.Path / name : dir.Path / "old-1.png";
    std::ofstream(first, std::ios::binary) << "the older file";
    p.SetPageWidth(20);
    p.SetPageHeight(20);
    p.BeginDoc();
    EXPECT_EQ(test::ReadFileBytes(first), "the older file");
    p.NewPage(nullptr);
    EXPECT_EQ(test::ReadFileBytes(first), "the older file");
    p.Abort();
    EXPECT_EQ(test::ReadFileBytes(first), "the older file");
    EXPECT_FALSE(fs::exists(dir.Path / "old-2.png"));
    // A file the job cannot write (a folder of that name) fails it: the others stay.
    fs::create_directory(dir.Path / "old-2.png");
    p.BeginDoc();
    p.NewPage(nullptr);
    if (std::string(name) == "old.png") {
      EXPECT_THROW(p.EndDoc(), Exception);
      EXPECT_FALSE(p.Printing());
      EXPECT_EQ(test::ReadFileBytes(first), "the older file");
    } else {
      p.EndDoc();
      EXPECT_EQ(test::ReadFileBytes(first).substr(0, 5), "%PDF-");
    }
    fs::remove(dir.Path / "old-2.png");
  }
  // Nothing of the job's is left beside the files.
  for (const auto &e : fs::directory_iterator(dir.Path))
    EXPECT_TRUE(e.path().filename() == "old.pdf" || e.path().filename() == "old-1.png") << e.path();
}

// A job writes a PDF file (".pdf") or page pictures (".png", or a name without an extension
// for pictures): a name of any other kind, maybe a document of the user's, is refused before
// anything is written, whatever Output says.
TEST(PrinterFile, AnOutputThatIsNoPdfNorPicturesIsRefused) {
  TempDir dir;
  std::ofstream(dir.Path / "victim.docx", std::ios::binary) << "a document";
  const struct {
    const char *Name;
    TKDNPrintOutput Output;
  } refused[] = {{"victim.docx", kpoPDF}, {"victim.docx", kpoPNG}, {"out", kpoPDF}, {"out.jpg", kpoPNG},
                 {"out.pdf.txt", kpoPDF}};
  for (const auto &r : refused) {
    SCOPED_TRACE(r.Name);
    TKDNPrinterFile p;
    p.SetFileName(dir.File(r.Name));
    p.SetOutput(r.Output);
    EXPECT_NE(test::ThrownMessage([&] { p.BeginDoc(); }).find(
                  ": a print goes into a PDF file (.pdf) or page pictures (.png); name such a file"),
              std::string::npos);
    EXPECT_FALSE(p.Printing());
  }
  EXPECT_EQ(test::ReadFileBytes(dir.Path / "victim.docx"), "a document");
  for (const auto &e : fs::directory_iterator(dir.Path)) EXPECT_EQ(e.path().filename(), "victim.docx");
  // Pictures under a name without an extension are pictures all the same.
  TKDNPrinterFile p;
  p.SetFileName(dir.File("plain"));
  p.SetOutput(kpoPNG);
  p.SetPageWidth(10);
  p.SetPageHeight(10);
  p.BeginDoc();
  p.EndDoc();
  EXPECT_EQ(test::ReadFileBytes(dir.Path / "plain-1.png").substr(0, 4), "\x89PNG");
}

// The document printed is written by no file of the job, whatever its name: a page picture's name
// that is a symbolic or a hard link to it, or the PDF's, is refused; the document keeps its bytes
// and no picture of the job is put in place.
TEST(PrinterFile, NoFileOfTheJobIsTheDocument) {
  TempDir dir;
  const fs::path doc = dir.Path / "a.docx";
  std::ofstream(doc, std::ios::binary) << "the document";
  fs::create_symlink(doc, dir.Path / "q-2.png");
  fs::create_hard_link(doc, dir.Path / "h-1.png");
  fs::create_symlink(doc, dir.Path / "d.pdf");
  for (const char *name : {"q.png", "h.png", "d.pdf"}) {
    SCOPED_TRACE(name);
    TKDNPrinterFile p;
    p.SetFileName(dir.File(name));
    p.SetDocumentFile(UTF8ToString(doc.string()));
    p.SetPageWidth(10);
    p.SetPageHeight(10);
    const std::string said = test::ThrownMessage([&] {
      p.BeginDoc();
      p.NewPage(nullptr);
      p.EndDoc();
    });
    EXPECT_NE(said.find("the output is the input file"), std::string::npos) << said;
    if (p.Printing()) p.Abort();
    EXPECT_EQ(test::ReadFileBytes(doc), "the document");
    EXPECT_FALSE(fs::exists(dir.Path / "q-1.png"));
    EXPECT_TRUE(fs::is_symlink(dir.Path / "q-2.png"));
  }
}
