// A run far longer than a row is laid out and painted within the conversion's memory budget: a
// few megabytes of blanks, or of one word, in one run end the conversion to PDF and to page
// pictures with the budget's error or with the output, and the process never grows past the
// budget on the way, measured over the whole conversion in a child process (the load included).
// The documents are made here; the budget is small and the run a few times smaller, so that the
// load holds it and what layout and painting take of it decides.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "ChildPeak.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "component/KDNPagePictures.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "foundation/KDNMemoryBudget.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace paginate_budget_test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kBudget = int64_t{64} << 20;
// The load takes the run a few times over as it reads it: this much stays within the budget there.
constexpr size_t kLong = size_t{8} << 20;

std::string Docx(const std::string &AText) {
  const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  return test::ZipPackage(
      {{"[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
       {"_rels/.rels",
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>"},
       {"word/document.xml", "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + w +
                                 "\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">" + AText +
                                 "</w:t></w:r></w:p></w:body></w:document>"}});
}

enum { kDone = 0, kOverBudget = 1, kOtherError = 2 };

struct TOutcome {
  int Code = kOtherError;
  int64_t Peak = 0;  // the highest growth over the whole conversion
};

// Converts AFile in a child process (where it takes its memory afresh) under the budget, as the
// program's convert and render do: to APdf, or to the pictures of its pages when APdf is empty.
TOutcome Convert(const fs::path &AFile, const fs::path &APdf) {
  const test::TChildOutcome child = test::InChildMeasured([&](test::TPeakMeasure &AMeasure) {
    KDNSetMemoryBudget(kBudget);
    const String in = UTF8ToString(AFile.string());
    TQuorvelCore core;
    core.BeginConversion(in);
    AMeasure.Start();
    try {
      core.LoadFromFile(in);
      if (!APdf.empty()) {
        KDNExportPDFToFile(core.Editor(), UTF8ToString(APdf.string()), TKDNPdfExportOptions());
      } else {
        TKDNPagePictures pictures(core.Editor(), 96);
        Integer width = 0, height = 0;
        for (Integer i = 0; i < pictures.Count(); ++i) pictures.PagePixels(i, width, height);
      }
      return int(kDone);
    } catch (const EKDNMemoryBudget &) {
      return int(kOverBudget);
    } catch (...) {
      return int(kOtherError);
    }
  }, test::kRunawayLimit);
  return {child.Code == 99 ? int(kOtherError) : child.Code, child.Peak};
}

// Before: breaking the run into rows copied its whole text for each run it was laid out from and
// measured its blanks as one copied string, and the conversion took the budget many times over.
TEST(PaginateBudget, ALongRunIsLaidOutAndPaintedWithinTheBudget) {
  const fs::path dir = test::FreshTestFolder("quorvel-paginate-budget-");
  // The fonts started here before the children (test::StartFontsBeforeChildren): a short run
  // converted as the long ones are.
  test::StartFontsBeforeChildren([&] {
    const fs::path file = dir / "short.docx";
    std::ofstream(file, std::ios::binary) << Docx("a b");
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString(file.string()));
    KDNExportPDFToFile(core.Editor(), UTF8ToString((dir / "short.pdf").string()), TKDNPdfExportOptions());
    TKDNPagePictures pictures(core.Editor(), 96);
    Integer width = 0, height = 0;
    for (Integer i = 0; i < pictures.Count(); ++i) pictures.PagePixels(i, width, height);
  });
  struct TCase {
    const char *Name;
    std::string Text;
  };
  for (const TCase &c :
       {TCase{"blanks", "a" + std::string(kLong, ' ') + "b"}, TCase{"word", std::string(kLong, 'q')}}) {
    const fs::path file = dir / (std::string(c.Name) + ".docx");
    std::ofstream(file, std::ios::binary) << Docx(c.Text);
    for (const bool pdf : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (pdf ? " to PDF" : " to pictures"));
      const TOutcome outcome = Convert(file, pdf ? dir / "out.pdf" : fs::path());
      std::cout << c.Name << (pdf ? " to PDF" : " to pictures") << ": " << (outcome.Peak * 10 >> 20) / 10.0
                << " MB, ending with " << outcome.Code << "\n";
      EXPECT_TRUE(outcome.Code == kDone || outcome.Code == kOverBudget) << "the conversion ended with " << outcome.Code;
      EXPECT_GT(outcome.Peak, 0);
      EXPECT_LE(outcome.Peak, kBudget * 11 / 10) << "the conversion took " << (outcome.Peak >> 20) << " MB";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace paginate_budget_test
}  // namespace kdn
