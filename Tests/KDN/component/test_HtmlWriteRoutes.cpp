// HTML saved through the document core: the page's title and its pictures in a folder named after
// it, addressed relative to the page; no picture replaces a file that was there; a failed save
// removes what it made and leaves an older page as it was; the page reads back through the HTML
// reader.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "component/QuorvelCore.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// No file grows past ABytes while it lives (a full disk, as a save meets it); the signal the
// system sends at the limit is ignored, so that the write fails instead.
struct TFileSizeLimit {
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
  explicit TFileSizeLimit(rlim_t ABytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit &) = delete;
  TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
};

int Entries(const fs::path &AFolder) {
  int entries = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(AFolder)) ++entries;
  return entries;
}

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

TEST_F(HtmlWriteRoutes, SaveByNamePutsPicturesInAFolderNamedAfterThePage) {
  const fs::path page = Dir / "my page.html";
  Core.SaveToFile(UTF8ToString(page.string()));
  const std::string html = test::ReadFileBytes(page);
  EXPECT_NE(html.find("<title>my page.html</title>"), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=\"my%20page_files/Pict1.png\" "), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=\"my%20page_files/Pict2.png\" "), std::string::npos) << html;
  EXPECT_EQ(html.find("file:"), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(Dir / "my page_files" / "Pict1.png").size(), Png1x1.size());
  EXPECT_EQ(test::ReadFileBytes(Dir / "my page_files" / "Pict2.png").size(), Png1x1.size());
  EXPECT_EQ(Entries(Dir), 2);

  // The page reads back with its text, and (read from its file, which says where its pictures are)
  // with its pictures.
  TQuorvelCore back;
  back.LoadFromFile(UTF8ToString(page.string()));
  EXPECT_NE(StringToUTF8(back.Editor()->Paras()->GetPlainText()).find("caf\xC3\xA9 & pictures"), std::string::npos)
      << StringToUTF8(back.Editor()->Paras()->GetPlainText());
  TKDNReadHTML(back.Editor()).LoadFromFile(UTF8ToString(page.string()));
  EXPECT_EQ(StringToUTF8(back.Editor()->Paras()->GetPlainText()).find("Missing"), std::string::npos)
      << StringToUTF8(back.Editor()->Paras()->GetPlainText());

  // Saved again over itself, the page finds its pictures as they are and makes no new file.
  Core.SaveToFile(UTF8ToString(page.string()));
  EXPECT_EQ(test::ReadFileBytes(page), html);
  EXPECT_EQ(Entries(Dir / "my page_files"), 2);
}

// Files that stand where a picture would go are the user's: never replaced, and a save that
// fails removes only what it made itself.
TEST_F(HtmlWriteRoutes, PicturesNeverReplaceAFile) {
  const fs::path page = Dir / "page.htm", pictures = Dir / "page_files";
  fs::create_directories(pictures);
  std::ofstream(pictures / "Pict1.png", std::ios::binary) << "mine";
  Core.SaveToFile(UTF8ToString(page.string()));
  EXPECT_EQ(test::ReadFileBytes(pictures / "Pict1.png"), "mine");
  const std::string html = test::ReadFileBytes(page);
  EXPECT_NE(html.find("<img src=\"page_files/Pict1_2.png\" "), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=\"page_files/Pict2.png\" "), std::string::npos) << html;
  EXPECT_EQ(test::ReadFileBytes(pictures / "Pict1_2.png").size(), Png1x1.size());

  // A save that fails after its pictures were written (the page does not fit under the file size
  // limit): the pictures it made go, and so does the picture folder it made.
  {
    TFileSizeLimit limit(200);
    EXPECT_THROW(Core.SaveToFile(UTF8ToString((Dir / "shelf.html").string())), Exception);
  }
  EXPECT_FALSE(fs::exists(Dir / "shelf_files"));
  EXPECT_FALSE(fs::exists(Dir / "shelf.html"));
}

TEST_F(HtmlWriteRoutes, FailedSaveRemovesOnlyWhatItMade) {
  const fs::path page = Dir / "page.htm", pictures = Dir / "page_files";
  fs::create_directories(pictures);
  std::ofstream(pictures / "Pict1.png", std::ios::binary) << "mine";
  std::ofstream(page, std::ios::binary) << "old page";
  // The new page does not fit under the file size limit; its pictures (Pict1_2.png beside the
  // user's Pict1.png, and Pict2.png) are written before it.
  {
    TFileSizeLimit limit(200);
    EXPECT_THROW(Core.SaveToFile(UTF8ToString(page.string())), Exception);
  }
  EXPECT_EQ(test::ReadFileBytes(page), "old page");
  EXPECT_EQ(test::ReadFileBytes(pictures / "Pict1.png"), "mine");
  EXPECT_EQ(Entries(pictures), 1);
  EXPECT_EQ(Entries(Dir), 2);
}

// Two pages in one folder each show their own pictures.
TEST_F(HtmlWriteRoutes, TwoPagesInOneFolderKeepTheirOwnPictures) {
  Core.SaveToFile(UTF8ToString((Dir / "one.html").string()));
  TQuorvelCore other;
  TKDNLogPara *p = other.Editor()->Paras()->AppendPara(u"other");
  const std::vector<uint8_t> gif = {'G',  'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0,    0, 0, 0xFF, 0xFF,
                                    0xFF, 0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, 0x3B};
  TMemoryStream data;
  data.WriteBuffer(gif.data(), static_cast<Int64>(gif.size()));
  data.SetPosition(0);
  p->Runs()->AddPicture(&data, aptGIF);
  other.SaveToFile(UTF8ToString((Dir / "two.html").string()));
  EXPECT_NE(test::ReadFileBytes(Dir / "one.html").find("<img src=\"one_files/Pict1.png\" "), std::string::npos);
  EXPECT_NE(test::ReadFileBytes(Dir / "two.html").find("<img src=\"two_files/Pict1.gif\" "), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(Dir / "one_files" / "Pict1.png").size(), Png1x1.size());
  EXPECT_EQ(test::ReadFileBytes(Dir / "two_files" / "Pict1.gif").size(), gif.size());
}

TEST_F(HtmlWriteRoutes, SaveToAStreamWritesNoPictureFiles) {
  TMemoryStream out;
  const fs::path before = fs::current_path();
  fs::current_path(Dir);
  Core.SaveToStream(&out, aftHTML);
  fs::current_path(before);
  EXPECT_GT(out.Size(), 0);
  EXPECT_EQ(Entries(Dir), 0);
}

}  // namespace
}  // namespace kdn

namespace kdn {
namespace {

// A page read through the document core from its file finds the pictures beside it, as a page
// read by the HTML reader from its file does: a save to HTML and back keeps them.
TEST_F(HtmlWriteRoutes, APageLoadedFromItsFileHasThePicturesBesideIt) {
  const fs::path page = Dir / "page.html";
  Core.SaveToFile(UTF8ToString(page.string()));
  TQuorvelCore back;
  back.LoadFromFile(UTF8ToString(page.string()));
  EXPECT_EQ(back.Editor()->Pictures()->Count(), 2);
  TStringList warnings;
  back.Editor()->Errors()->GetWarnings(warnings);
  EXPECT_EQ(warnings.Count(), 0) << StringToUTF8(warnings.Text());
  // Read from a stream, the page has no place: its pictures are empty frames.
  TQuorvelCore stream;
  TFileStream f(UTF8ToString(page.string()), fmOpenRead);
  stream.LoadFromStream(&f, aftHTML);
  EXPECT_EQ(stream.Editor()->Pictures()->Count(), 0);
}

// What stands where a picture should be and is no plain file, or holds more than a load may take,
// never blocks or fills the memory: the page reads, with a warning and the picture's frame.
TEST_F(HtmlWriteRoutes, APictureThatIsNoPlainFileNeverBlocksTheLoad) {
  ASSERT_EQ(::mkfifo((Dir / "pipe.png").c_str(), 0644), 0);
  std::ofstream(Dir / "big.png", std::ios::binary) << std::string(17 << 20, 'x');
  const struct {
    const char *Src, *Why;
  } cases[] = {{"pipe.png", "it is not a regular file"},
               {"big.png", "it is larger than the memory budget of 16 MB"},
               {"../../../../../../../../../dev/zero", "it is not a regular file"}};
  KDNSetMemoryBudget(16 << 20);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Src);
    std::ofstream(Dir / "page.html") << "<p>before <img src=\"" << c.Src << "\" width=\"20\" height=\"10\"> after</p>";
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString((Dir / "page.html").string()));
    EXPECT_EQ(StringToUTF8(core.Editor()->Paras()->GetPlainText()).find("before"), 0u);
    EXPECT_EQ(core.Editor()->Pictures()->Count(), 0);
    TStringList warnings;
    core.Editor()->Errors()->GetWarnings(warnings);
    EXPECT_EQ(StringToUTF8(warnings.Text()),
              "The picture \"" + std::string(c.Src) + "\" is not read: " + c.Why + "\r\n");
  }
  KDNSetMemoryBudget(0);
}

}  // namespace
}  // namespace kdn
