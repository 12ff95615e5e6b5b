#pragma once
// LibreOffice's PDFs of a fixture and of our saves of it, for the tests that put LibreOffice's
// reading of a save beside its reading of the file: where it sets the words, how much of each
// colour it paints. The tests that use them ask for the tools first (RequireTool.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PlacedWords.h"
#include "TestSupport.h"
#include "rtl/Streams.h"

namespace kdn::test {

// The bytes a stream holds (a package in memory), whatever its position.
inline std::string StreamBytes(TMemoryStream &AStream) {
  return std::string(reinterpret_cast<const char *>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

// Writes each file (its name in ADir, its bytes) and has LibreOffice convert them all to PDF in one
// run, with a profile of its own in ADir: NAME.pdf beside each NAME.docx.
inline void LibreOfficePdfs(const std::filesystem::path &ADir,
                            const std::vector<std::pair<std::string, std::string>> &AFiles) {
  std::string names;
  for (const auto &[name, bytes] : AFiles) {
    std::ofstream(ADir / name, std::ios::binary) << bytes;
    names += " '" + name + "'";
  }
  CommandOutput("cd '" + ADir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                (ADir / "profile").string() + " --headless --norestore --convert-to pdf" + names + " >/dev/null 2>&1");
}

// The words of PDF AGot are those of PDF AWant, each on its page and set where that one is (its
// left, top and right within half a point).
inline void ExpectWordsSetAlike(const std::filesystem::path &AGot, const std::filesystem::path &AWant) {
  const std::vector<TPlacedWord> want = PlacedWordsOfPdf(AWant), got = PlacedWordsOfPdf(AGot);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(WordTexts(got), WordTexts(want));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].Text);
    EXPECT_EQ(got[i].Page, want[i].Page);
    EXPECT_NEAR(got[i].Left, want[i].Left, 0.5);
    EXPECT_NEAR(got[i].Top, want[i].Top, 0.5);
    EXPECT_NEAR(got[i].Right, want[i].Right, 0.5);
  }
}

// A colour a test counts the pixels of: its name, and its red, green and blue (0 to 255).
struct TPaintedColour {
  const char *Name;
  int R, G, B;
};

// The pixels of each colour (every channel within 40 of its own) on the pages of PDF APdf drawn at
// 36 dots an inch, its first ALastPage pages (0: all of them).
inline std::map<std::string, int> PaintedPixels(const std::filesystem::path &APdf,
                                                const std::vector<TPaintedColour> &AColours, int ALastPage = 0) {
  std::map<std::string, int> counts;
  const std::filesystem::path dir = APdf.parent_path() / (APdf.stem().string() + "-pages");
  std::filesystem::create_directories(dir);
  CommandOutput("pdftoppm -r 36 " + (ALastPage > 0 ? "-f 1 -l " + std::to_string(ALastPage) + " " : std::string()) +
                "'" + APdf.string() + "' '" + (dir / "page").string() + "'");
  for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".ppm") continue;
    const std::string ppm = ReadFileBytes(e.path());
    const size_t start = ppm.find("255\n");
    if (start == std::string::npos) continue;
    for (size_t p = start + 4; p + 2 < ppm.size(); p += 3)
      for (const TPaintedColour &c : AColours)
        if (std::abs(static_cast<unsigned char>(ppm[p]) - c.R) < 40 &&
            std::abs(static_cast<unsigned char>(ppm[p + 1]) - c.G) < 40 &&
            std::abs(static_cast<unsigned char>(ppm[p + 2]) - c.B) < 40)
          ++counts[c.Name];
  }
  return counts;
}

// PDF AGot paints each colour over as many pixels as PDF AWant (a tenth and two pixels apart),
// and AWant paints it somewhere.
inline void ExpectColoursPaintedAlike(const std::filesystem::path &AGot, const std::filesystem::path &AWant,
                                      const std::vector<TPaintedColour> &AColours, int ALastPage = 0) {
  ASSERT_TRUE(std::filesystem::exists(AWant)) << AWant;
  ASSERT_TRUE(std::filesystem::exists(AGot)) << AGot;
  std::map<std::string, int> want = PaintedPixels(AWant, AColours, ALastPage),
                             got = PaintedPixels(AGot, AColours, ALastPage);
  for (const TPaintedColour &c : AColours) {
    SCOPED_TRACE(c.Name);
    EXPECT_GT(want[c.Name], 0);
    EXPECT_NEAR(got[c.Name], want[c.Name], want[c.Name] / 10 + 2);
  }
}

}  // namespace kdn::test
