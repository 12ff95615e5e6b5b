// The preview and print core both front ends hold, on its own: printing with no printer says so
// in the user's words, an export's next sheet takes its page to the sheet's left edge, and a
// mirror passes its values on to the bar it links.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNErrors.h"
#include "gdi/KDNImageCodecs.h"
#include "frontend/KDNPreviewCore.h"
#include "frontend/KDNPrintCore.h"
#include "frontend/KDNUiBindings.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiPrinter.h"

namespace kdn {
namespace {

// A print component of no front end: the core on a device of its own.
struct Printing : TKDNPrintCore {
  explicit Printing(TKDNGDI *AGDI) { StartPrint(AGDI); }
};

struct Document {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
  // Two pages: the first paragraph ends in a page break.
  Document() {
    TKDNLogParas *paras = Editor.Paras();
    paras->SetPlainText(u"one");
    paras->GetParas(0)->Runs()->AddBreak(acrbtPageBreak);
    paras->AppendPara(u"two");
    Editor.SetDirty(true);
  }
};

struct FrontCoreTest : ::testing::Test {
  TKDNPrinterUi PrinterObject;
  TKDNPrinter *Saved = nullptr;
  void SetUp() override {
    Saved = G_KDNPrinter;
    G_KDNPrinter = &PrinterObject;
  }
  void TearDown() override {
    G_KDNPrinter = Saved;
    Printer()->SetBackEnd(std::make_unique<TKDNPrinterFile>());
  }
};

// What a program has when the printing system offers no printer: a file printer without a file.
TEST_F(FrontCoreTest, WithoutAPrinterPrintingSaysSoInTheUsersWords) {
  Printer()->SetBackEnd(std::make_unique<TKDNPrinterFile>());
  Document doc;
  TKDNGDIWin gdi;
  Printing print(&gdi);
  print.SetDocument(&doc.Editor);
  EXPECT_EQ(test::ThrownMessage([&] { print.Print(); }),
            "No printer is available: no printer is set up in the printing system and no file to print to is named");
  EXPECT_FALSE(G_KDNPrinter->Printing());
  EXPECT_FALSE(gdi.Printing());
}

// Printing into a file is refused where that file is the document's own (by its name, a symbolic
// link or a hard link): the job would write its PDF over the document before it is whole. The
// document's file keeps its bytes, and the same job into another file prints.
TEST_F(FrontCoreTest, PrintingIntoTheDocumentsOwnFileIsRefused) {
  const std::filesystem::path dir = test::FreshTestFolder("print-over-document");
  const std::filesystem::path own = dir / "own.docx";
  {
    std::ofstream out(own, std::ios::binary);
    out << "the document's bytes";
  }
  std::filesystem::create_symlink(own, dir / "link.docx");
  std::filesystem::create_hard_link(own, dir / "hard.docx");
  Document doc;
  doc.Editor.DocumentProps()->FFilename = UTF8ToString(own.string());
  TKDNGDIWin gdi;
  Printing print(&gdi);
  print.SetDocument(&doc.Editor);
  for (const char *name : {"own.docx", "link.docx", "hard.docx"}) {
    SCOPED_TRACE(name);
    auto file = std::make_unique<TKDNPrinterFile>();
    file->SetFileName(UTF8ToString((dir / name).string()));
    Printer()->SetBackEnd(std::move(file));
    EXPECT_NE(test::ThrownMessage([&] { print.Print(); }).find("the output is the input file"), std::string::npos);
    EXPECT_FALSE(G_KDNPrinter->Printing());
    EXPECT_EQ(test::ReadFileBytes(own), "the document's bytes");
  }
  auto file = std::make_unique<TKDNPrinterFile>();
  file->SetFileName(UTF8ToString((dir / "printed.pdf").string()));
  Printer()->SetBackEnd(std::move(file));
  print.Print();
  EXPECT_EQ(test::ReadFileBytes(dir / "printed.pdf").substr(0, 5), "%PDF-");
}

// A job of page pictures writes NAME-1.png, NAME-2.png, ...: a document whose file is one of them
// is refused as its own name is, whatever the job's name says of the kind (a job made to write
// pictures under a name without ".png" writes NAME-1.png too).
TEST_F(FrontCoreTest, PrintingPagePicturesOverTheDocumentIsRefused) {
  const std::filesystem::path dir = test::FreshTestFolder("print-pictures-over-document");
  const std::filesystem::path own = dir / "q-1.png";
  {
    std::ofstream out(own, std::ios::binary);
    out << "the document's bytes";
  }
  Document doc;
  doc.Editor.DocumentProps()->FFilename = UTF8ToString(own.string());
  TKDNGDIWin gdi;
  Printing print(&gdi);
  print.SetDocument(&doc.Editor);
  for (const char *name : {"q.png", "q.PNG", "q"}) {
    SCOPED_TRACE(name);
    auto file = std::make_unique<TKDNPrinterFile>();
    file->SetFileName(UTF8ToString((dir / name).string()));
    file->SetOutput(kpoPNG);
    Printer()->SetBackEnd(std::move(file));
    const std::string said = test::ThrownMessage([&] { print.Print(); });
    if (std::string(name) == "q.PNG") {
      // Another file on a system that tells case: printed.
      EXPECT_EQ(said, "no exception");
      continue;
    }
    EXPECT_NE(said.find("the output is the input file"), std::string::npos) << said;
    EXPECT_FALSE(G_KDNPrinter->Printing());
    EXPECT_EQ(test::ReadFileBytes(own), "the document's bytes");
  }
  // Names that only look alike are no page of the job.
  for (const char *doc : {"q-01.png", "q-1.pdf", "r-1.png", "q-x.png", "q-99999999999.png"})
    EXPECT_NO_THROW(
        KDNRefusePrintOver(UTF8ToString((dir / doc).string()), UTF8ToString((dir / "q.png").string()), true))
        << doc;
}

TEST_F(FrontCoreTest, AnExportsNextSheetStartsItsPageAtTheLeftEdge) {
  Document doc;
  TKDNGDIWin gdi;
  gdi.SetSize(794, 1123);
  Printing print(&gdi);
  print.SetDocument(&doc.Editor);
  print._SaveArea(794, 1123, &gdi);
  print.Print(&gdi);
  ASSERT_EQ(doc.Editor.Pages()->Count(), 2);
  // The second page as a page narrower than the first stands: centred in the first one's width.
  TKDNPhyPage *page = doc.Editor.Pages()->GetItems(1);
  const double width = page->FAbsX2 - page->FAbsX1, text = page->FAbsCX2 - page->FAbsCX1;
  const double margin = page->FAbsCX1 - page->FAbsX1;
  page->FAbsX1 += 40;
  page->FAbsX2 += 40;
  page->FAbsCX1 += 40;
  page->FAbsCX2 += 40;
  print._NextSheet(1, 700, 1000, &gdi);
  EXPECT_EQ(page->FAbsX1, 0);
  EXPECT_DOUBLE_EQ(page->FAbsX2 - page->FAbsX1, width);
  EXPECT_DOUBLE_EQ(page->FAbsCX2 - page->FAbsCX1, text);
  EXPECT_DOUBLE_EQ(page->FAbsCX1 - page->FAbsX1, margin);
  // The page area is the new sheet's.
  EXPECT_NEAR(print.PaintDocument()->Area()->Width(), 700, 0.5);
  print._RestoreArea();
  // A page the layout does not have is passed over.
  print._NextSheet(5, 700, 1000, &gdi);
  print._RestoreArea();
}

// A mirror over a bar of integers: what it sets reaches the bar, the bar's moves reach the mirror
// once, and the mirror's own moves do not come back from the bar.
TEST_F(FrontCoreTest, AMirrorPassesItsValuesOnAndHearsTheBar) {
  struct Bar {
    Integer Min = 0, Max = 100, Small = 1, Position = 0;
    TNotifyEvent OnChange;
    void SetMin(Integer AValue) { Min = AValue; }
    void SetMax(Integer AValue) { Max = AValue; }
    void SetSmallChange(Integer AValue) { Small = AValue; }
    void Move(Integer AValue) {
      Position = AValue;
      if (OnChange) OnChange(nullptr);
    }
  } bar;
  struct Mirror : TKDNScrollMirror {
    Bar *Linked;
    explicit Mirror(Bar *ABar) : Linked(ABar) {
      ABar->OnChange = LinkedHandler([this] { return Linked->Position; });
    }
    bool HasLinked() const override { return true; }
    void PassOn(TKDNScrollValue AWhich, Integer AValue) override {
      PassOnTo(Linked, AWhich, AValue, [this](Integer APosition) { Linked->Move(APosition); });
    }
  };
  auto mirror = std::make_unique<Mirror>(&bar);
  int changes = 0;
  mirror->OnChange = [&](TObject *) { ++changes; };
  mirror->SetMax(50);
  mirror->SetSmallChange(7);
  mirror->SetMin(5);
  EXPECT_EQ(bar.Max, 50);
  EXPECT_EQ(bar.Small, 7);
  EXPECT_EQ(bar.Min, 5);
  mirror->SetPosition(80);
  EXPECT_EQ(bar.Position, 50);
  EXPECT_EQ(mirror->Position(), 50);
  EXPECT_EQ(changes, 1);
  bar.Move(20);
  EXPECT_EQ(mirror->Position(), 20);
  EXPECT_EQ(changes, 2);
  mirror->ClickSmall();
  EXPECT_EQ(bar.Position, 27);
  // The bar outlives the mirror: its moves reach nothing.
  mirror.reset();
  bar.Move(30);
  EXPECT_EQ(changes, 3);
}

// A portrait Letter page, then a landscape one: two sections.
struct TwoSizes {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
  TwoSizes() {
    TKDNLogParas *paras = Editor.Paras();
    paras->SetPlainText(u"portrait page");
    paras->AppendPara(u"landscape page");
    Editor.SEP()->FPageWidth = 792;
    Editor.SEP()->FPageHeight = 612;
    TKDNSEP *first = paras->GetParas(0)->AddSEP(Editor.SEP(), nullptr, astNextPage);
    first->FPageWidth = 612;
    first->FPageHeight = 792;
    Editor.SetDirty(true);
  }
};

// Prints ADoc's pages AFirst to ALast (from 1; 0 for all) into page pictures DIR/pp-N.png.
void PrintPictures(TKDNLogDocEditor &ADoc, const std::filesystem::path &ADir, Integer AFirst = 0, Integer ALast = 0) {
  auto file = std::make_unique<TKDNPrinterFile>();
  file->SetFileName(UTF8ToString((ADir / "pp.png").string()));
  Printer()->SetBackEnd(std::move(file));
  TKDNGDIWin gdi;
  Printing print(&gdi);
  print.SetDocument(&ADoc);
  print.SetFirstPage(AFirst);
  print.SetLastPage(ALast);
  print.Print();
}

// The picture's size, and whether the page's text left ink at its top left while its bottom
// right corner (within the margins) is paper: a picture encoded at another page's size is
// sheared, cut or filled with what lies past the page's memory.
struct Picture {
  int Width = 0, Height = 0;
  bool Ink = false, CornerBlank = true;
};
Picture Look(const std::filesystem::path &APng) {
  const std::string bytes = test::ReadFileBytes(APng);
  const TKDNRasterImage img = KDNDecodePNG(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  Picture p{img.Width, img.Height};
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x) {
      const bool paper = img.At(x, y) == 0xFFFFFFFFu;
      if (!paper && x < img.Width / 2 && y < img.Height / 4) p.Ink = true;
      if (!paper && x >= img.Width - 48 && y >= img.Height - 48) p.CornerBlank = false;
    }
  return p;
}

// Pages of two sizes printed into page pictures: each picture is its own page's size, with the
// page's text and nothing else (the sanitizer build reports a read past a page's memory).
TEST_F(FrontCoreTest, PagesOfTwoSizesPrintIntoPicturesOfTheirOwnSizes) {
  const std::filesystem::path dir = test::FreshTestFolder("print-two-sizes");
  TwoSizes doc;
  PrintPictures(doc.Editor, dir);
  ASSERT_EQ(doc.Editor.Pages()->Count(), 2);
  const struct {
    const char *Name;
    int Width, Height;
  } pages[] = {{"pp-1.png", 816, 1056}, {"pp-2.png", 1056, 816}};
  for (const auto &page : pages) {
    SCOPED_TRACE(page.Name);
    const Picture p = Look(dir / page.Name);
    EXPECT_EQ(p.Width, page.Width);
    EXPECT_EQ(p.Height, page.Height);
    EXPECT_TRUE(p.Ink);
    EXPECT_TRUE(p.CornerBlank);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "pp-3.png"));
}

// A range that starts on a page of another size than the first section's: its first sheet is
// that page's size and lies as it does, as every later one does.
TEST_F(FrontCoreTest, ARangeStartingOnALaterSectionPrintsOnASheetOfItsSize) {
  const std::filesystem::path dir = test::FreshTestFolder("print-later-range");
  TwoSizes doc;
  PrintPictures(doc.Editor, dir, 2, 2);
  const Picture p = Look(dir / "pp-1.png");
  EXPECT_EQ(p.Width, 1056);
  EXPECT_EQ(p.Height, 816);
  EXPECT_TRUE(p.Ink);
  EXPECT_FALSE(std::filesystem::exists(dir / "pp-2.png"));
  // Into a PDF file alike: one landscape page.
  auto file = std::make_unique<TKDNPrinterFile>();
  file->SetFileName(UTF8ToString((dir / "range.pdf").string()));
  Printer()->SetBackEnd(std::move(file));
  TKDNGDIWin gdi;
  Printing print(&gdi);
  print.SetDocument(&doc.Editor);
  print.SetFirstPage(2);
  print.SetLastPage(2);
  print.Print();
  const std::string pdf = test::ReadFileBytes(dir / "range.pdf");
  std::vector<std::string> boxes;
  const std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
  for (std::sregex_iterator i(pdf.begin(), pdf.end(), box), e; i != e; ++i)
    boxes.push_back((*i)[1].str() + "x" + (*i)[2].str());
  EXPECT_EQ(boxes, std::vector<std::string>{"792x612"});
}

// A page picture's name that links to the document (a symbolic link to it named like a later
// page, a hard link) is refused however the name looks: the document keeps its bytes and no
// picture of the job is put in place.
TEST_F(FrontCoreTest, APagePictureLinkedToTheDocumentIsRefused) {
  const std::filesystem::path dir = test::FreshTestFolder("print-picture-link");
  const std::filesystem::path own = dir / "a.docx";
  std::ofstream(own, std::ios::binary) << "the document's bytes";
  for (const char *link : {"pp-2.png", "pp-1.png"}) {
    SCOPED_TRACE(link);
    std::filesystem::remove(dir / "pp-1.png");
    std::filesystem::remove(dir / "pp-2.png");
    if (std::string(link) == "pp-2.png")
      std::filesystem::create_symlink(own, dir / link);
    else
      std::filesystem::create_hard_link(own, dir / link);
    TwoSizes doc;
    doc.Editor.DocumentProps()->FFilename = UTF8ToString(own.string());
    const std::string said = test::ThrownMessage([&] { PrintPictures(doc.Editor, dir); });
    EXPECT_NE(said.find("the output is the input file"), std::string::npos) << said;
    EXPECT_FALSE(G_KDNPrinter->Printing());
    EXPECT_EQ(test::ReadFileBytes(own), "the document's bytes");
    if (std::string(link) == "pp-2.png") {
      EXPECT_FALSE(std::filesystem::exists(dir / "pp-1.png"));
    }
  }
}

}  // namespace
}  // namespace kdn
