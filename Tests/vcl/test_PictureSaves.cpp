// Saving a document of large pictures: RTF states each picture's size from its header without
// decoding it, PDF decodes one picture at a time and lets it go once written, and both hold the
// memory budget of loading. The pictures are one-colour PNGs of 2000 x 2000 pixels (16 MB each
// decoded, a few kilobytes on disk), in a DOCX built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "PictureDocx.h"
#include "TestSupport.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNGraphics.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 12;
constexpr uint32_t kSide = 2000;

class PictureSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = kdn::test::FreshTestFolder("picture_saves");
    const fs::path docx = FFolder / "pictures.docx";
    std::ofstream(docx, std::ios::binary) << kdn::test::PicturesDocx(kPictures, kSide);
    FDoc.LoadFromFile(UTF8ToString(docx.string()));
    ASSERT_EQ(Pictures().size(), static_cast<size_t>(kPictures));
  }
  void TearDown() override { KDNSetMemoryBudget(0); }

  std::vector<TKDNPictureBMP *> Pictures() {
    std::vector<TKDNPictureBMP *> out;
    TKDNPictures *store = FDoc.Editor()->Pictures();
    for (int i = 0; i < store->Count(); ++i)
      if (auto *bmp = dynamic_cast<TKDNPictureBMP *>(store->GetItems(i))) out.push_back(bmp);
    return out;
  }
  int DecodedPictures() {
    int n = 0;
    for (TKDNPictureBMP *p : Pictures()) n += p->Decoded() ? 1 : 0;
    return n;
  }
  static int Count(const std::string &AText, const std::string &APattern) {
    const std::regex re(APattern);
    return static_cast<int>(std::distance(std::sregex_iterator(AText.begin(), AText.end(), re), {}));
  }

  fs::path FFolder;
  TQuorvel FDoc;
};

// Each picture is written with its size, and none is decoded for it: the sizes come from the
// PNG headers. A budget far below one decoded picture does not stop the save.
TEST_F(PictureSaves, RtfStatesSizesWithoutDecoding) {
  KDNSetMemoryBudget(int64_t{8} << 20);
  const fs::path rtf = FFolder / "pictures.rtf";
  FDoc.SaveToFile(UTF8ToString(rtf.string()));
  EXPECT_EQ(DecodedPictures(), 0);
  const std::string text = kdn::test::ReadFileBytes(rtf);
  EXPECT_EQ(Count(text, R"(\\pngblip\\picw2000\\pich2000 )"), kPictures);
  for (TKDNPictureBMP *p : Pictures()) {
    EXPECT_EQ(p->Width(), static_cast<Integer>(kSide));
    EXPECT_EQ(p->Height(), static_cast<Integer>(kSide));
  }
  EXPECT_EQ(DecodedPictures(), 0);
}

// Every picture is embedded, each decoded picture is let go once written (so the save holds one
// at a time), and a budget below one decoded picture ends the save with the error naming the
// file, which is not written.
TEST_F(PictureSaves, PdfHoldsOnePictureAtATimeWithinTheBudget) {
  const fs::path pdf = FFolder / "pictures.pdf";
  FDoc.SaveToFile(UTF8ToString(pdf.string()));
  EXPECT_EQ(DecodedPictures(), 0);
  EXPECT_EQ(Count(kdn::test::ReadFileBytes(pdf), R"(/Subtype\s*/Image)"), kPictures);

  const fs::path small = FFolder / "small budget.pdf";
  KDNSetMemoryBudget(int64_t{8} << 20);
  const std::string message = kdn::test::ThrownMessage([&] { FDoc.SaveToFile(UTF8ToString(small.string())); });
  EXPECT_EQ(message, "The document needs more memory than the limit of 8 MB allows: " + small.string());
  EXPECT_FALSE(fs::exists(small));
  EXPECT_EQ(DecodedPictures(), 0);
  // The next save, with room, works.
  KDNSetMemoryBudget(0);
  FDoc.SaveToFile(UTF8ToString(small.string()));
  EXPECT_TRUE(fs::exists(small));
}

}  // namespace
}  // namespace kdn
