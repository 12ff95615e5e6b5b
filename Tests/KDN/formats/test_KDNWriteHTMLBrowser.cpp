// Saved pages as a browser shows them: three corpus documents written as HTML (pictures beside
// them) and rendered by a headless browser. The pictures it made when they were committed were
// looked at; a run checks that the page still renders to about as much ink as then, never blank.
// QUORVEL_HTML_BROWSER_OUT=<folder> keeps this run's pictures there, to look at or commit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNErrors.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string Browser() {
  for (const char *name : {"chromium", "chromium-browser"})
    if (std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0) return name;
  return {};
}

// The share of pixels that are not close to white.
double InkShare(const TKDNRasterImage &AImage) {
  size_t ink = 0;
  for (uint32_t p : AImage.Pixels) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    ink += r < 215 || g < 215 || b < 215;
  }
  return AImage.Pixels.empty() ? 0 : double(ink) / double(AImage.Pixels.size());
}

TKDNRasterImage DecodeFile(const fs::path &AFile) {
  const std::string bytes = test::ReadFileBytes(AFile);
  return KDNDecodePNG(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

TEST(HtmlWriteBrowser, SavedPagesShowInABrowser) {
  KDN_REQUIRE_CORPUS();
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no headless browser installed";
  const char *keep = std::getenv("QUORVEL_HTML_BROWSER_OUT");
  const fs::path root = fs::temp_directory_path() / ("quorvel-htmlw-browser-" + std::to_string(::getpid()));
  for (const char *name : {"pandoc-tables", "pandoc-inline_images", "pandoc-lists"}) {
    SCOPED_TRACE(name);
    const fs::path docx = test::CorpusDir() / "docx" / (std::string(name) + ".docx");
    ASSERT_TRUE(fs::exists(docx));
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(docx.string()));
    const fs::path folder = root / name;
    fs::create_directories(folder);
    const fs::path page = folder / "page.html", shot = folder / "page.png";
    TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
    const std::string command = browser +
                                " --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=800,1000"
                                " --screenshot='" +
                                shot.string() + "' 'file://" + page.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TKDNRasterImage now = DecodeFile(shot);
    const TKDNRasterImage then = DecodeFile(test::DataFile("html-writer/browser/" + std::string(name) + ".png"));
    EXPECT_EQ(now.Width, then.Width);
    EXPECT_EQ(now.Height, then.Height);
    // Fonts differ between machines; the amount of text and pictures on the page does not.
    const double inkNow = InkShare(now), inkThen = InkShare(then);
    EXPECT_GT(inkThen, 0.003);
    EXPECT_GT(inkNow, inkThen / 2) << inkNow << " against " << inkThen;
    EXPECT_LT(inkNow, inkThen * 2) << inkNow << " against " << inkThen;
    if (keep) fs::copy_file(shot, fs::path(keep) / (std::string(name) + ".png"), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kdn
