// The files the fuzz target writes for its seeds are valid PDF.
#include <gtest/gtest.h>

#include <filesystem>

#include "../fuzz/kdn_pdf/PdfFuzzOps.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

namespace kdn {
namespace {

using namespace pdftest;

class PdfFuzzSeedsTest : public PdfTest {};

TEST_F(PdfFuzzSeedsTest, SeedFilesPassTheCheckers) {
  std::filesystem::path dir = kdn::test::DataDir().parent_path() / "fuzz" / "seeds" / "pdf_canvas";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    std::string seed = kdn::test::ReadFileBytes(entry.path());
    std::string pdf = pdffuzz::Run(reinterpret_cast<const uint8_t *>(seed.data()), seed.size());
    SCOPED_TRACE(entry.path().filename().string());
    ASSERT_FALSE(pdf.empty());
    // The operations may break content rules (text without a font); the file's structure stays
    // sound and readers open it.
    bool skipped = false;
    EXPECT_EQ(QpdfProblems(pdf, skipped), "");
    if (test::HaveCommand("pdfinfo")) {
      std::string path = TempFile(pdf), out;
      EXPECT_EQ(RunTool("pdfinfo '" + path + "'", out), 0) << out;
      std::remove(path.c_str());
    }
    ++files;
  }
  EXPECT_GE(files, 4);
}

}  // namespace
}  // namespace kdn
