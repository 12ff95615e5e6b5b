// HTML saved through the document core: the page's title and its pictures beside it, addressed
// relative to the page; a failed save removes the pictures it wrote and leaves an older page as
// it was; the page reads back through the HTML reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "component/QuorvelCore.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A white pixel as PNG.
const std::vector<uint8_t> &Png1x1 = test::WhitePixelPng();

struct HtmlWriteRoutes : ::testing::Test {
  // A folder of each test's own: ctest runs the tests of this fixture side by side.
  fs::path Dir = test::FreshTestFolder("quorvel-htmlw-routes-");
  TQuorvelCore Core;

  HtmlWriteRoutes() {
    TKDNLogPara *p = Core.Editor()->Paras()->AppendPara(u"caf\u00e9 & pictures");
    for (int i = 0; i < 2; ++i) {
      TMemoryStream png;
      png.WriteBuffer(Png1x1.data(), static_cast<Int64>(Png1x1.size()));
      png.SetPosition(0);
      p->Runs()->AddPicture(&png, aptPNG);
    }
  }
  ~HtmlWriteRoutes() override { fs::remove_all(Dir); }
};

TEST_F(HtmlWriteRoutes, SaveByNamePutsPicturesBesideThePage) {
  const fs::path page = Dir / "my page.html";
  Core.SaveToFile(UTF8ToString(page.string()));
  const std::string html = test::ReadFileBytes(page);
  EXPECT_NE(html.find("<title>my page.html</title>"), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=Pict1.png "), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=Pict2.png "), std::string::npos) << html;
  EXPECT_EQ(html.find("file:"), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(Dir / "Pict1.png").size(), Png1x1.size());
  EXPECT_EQ(test::ReadFileBytes(Dir / "Pict2.png").size(), Png1x1.size());

  // The page reads back with its text.
  TQuorvelCore back;
  back.LoadFromFile(UTF8ToString(page.string()));
  EXPECT_NE(StringToUTF8(back.Editor()->Paras()->GetPlainText()).find("caf\xC3\xA9 & pictures"), std::string::npos)
      << StringToUTF8(back.Editor()->Paras()->GetPlainText());
}

TEST_F(HtmlWriteRoutes, FailedSaveRemovesItsPicturesAndKeepsTheOldPage) {
  const fs::path page = Dir / "page.htm";
  std::ofstream(page, std::ios::binary) << "old page";
  // The second picture cannot be created: a folder has its name.
  fs::create_directories(Dir / "Pict2.png");
  EXPECT_THROW(Core.SaveToFile(UTF8ToString(page.string())), Exception);
  EXPECT_EQ(test::ReadFileBytes(page), "old page");
  EXPECT_FALSE(fs::exists(Dir / "Pict1.png"));
  // Nothing else was left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(Dir)) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(HtmlWriteRoutes, SaveToAStreamWritesNoPictureFiles) {
  TMemoryStream out;
  const fs::path before = fs::current_path();
  fs::current_path(Dir);
  Core.SaveToStream(&out, aftHTML);
  fs::current_path(before);
  EXPECT_GT(out.Size(), 0);
  EXPECT_FALSE(fs::exists(Dir / "Pict1.png"));
}

}  // namespace
}  // namespace kdn
