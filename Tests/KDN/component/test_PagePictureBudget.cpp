// A page's picture is held to the memory budget of the conversion that draws it: the page is held
// once (in the device's picture, encoded a row at a time), that picture is asked of the budget
// before it is taken, so a page too large for the budget ends with the budget's error and one that
// fits is drawn within the budget, measured over the whole load, layout and drawing in a child
// process. The pages are 22 inches wide (the largest side a page takes), the budget small.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ChildPeak.h"
#include "PictureDocx.h"
#include "TestSupport.h"
#include "component/KDNPagePictures.h"
#include "component/QuorvelCore.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace page_picture_budget_test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kBudget = int64_t{64} << 20;

enum { kDrawn = 0, kOverBudget = 1, kOtherError = 2, kWrongPicture = 3 };

// The width and height a PNG's header gives.
bool PngSize(const std::string &ABytes, uint32_t &AWidth, uint32_t &AHeight) {
  if (ABytes.size() < 24 || ABytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || ABytes.compare(12, 4, "IHDR") != 0)
    return false;
  auto be32 = [&](size_t AAt) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(ABytes[AAt + i]);
    return v;
  };
  AWidth = be32(16);
  AHeight = be32(20);
  return true;
}

TEST(PagePictureBudget, APageIsDrawnOnceWithinTheBudgetOrEndsWithItsError) {
  const fs::path dir = test::FreshTestFolder("quorvel-picture-budget-");
  const struct {
    const char *Name;
    int WidthIn, HeightIn;  // the page, in inches (1440 twips)
    int Dpi;
    bool Fits;  // a copy of the page's picture (4 bytes a pixel) within the budget
  } cases[] = {
      {"square fits", 22, 22, 120, true},     // 2640 x 2640: 28 MB
      {"landscape fits", 22, 17, 150, true},  // 3300 x 2550: 34 MB
      {"square too large", 22, 22, 240, false},
      {"landscape too large", 22, 17, 300, false},
  };
  for (const auto &c : cases) {
    for (bool toFile : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (toFile ? " to a file" : " as bytes"));
      const fs::path in = dir / "page.rtf", out = dir / "page.png";
      fs::remove(out);
      std::ofstream(in, std::ios::binary) << "{\\rtf1\\ansi\\paperw" << c.WidthIn * 1440 << "\\paperh"
                                          << c.HeightIn * 1440 << " A page of a few words.\\par}";
      const test::TChildOutcome outcome = test::InChildMeasured([&](test::TPeakMeasure &AMeasure) {
        KDNSetMemoryBudget(kBudget);
        const String name = UTF8ToString(in.string());
        TQuorvelCore core;
        // As the program's render does: one budget from the load to the last page.
        core.BeginConversion(name);
        AMeasure.Start();
        std::string png;
        try {
          core.LoadFromFile(name);
          TKDNPagePictures pictures(core.Editor(), c.Dpi);
          if (toFile) {
            pictures.SavePagePNG(0, UTF8ToString(out.string()));
            png = test::ReadFileBytes(out);
          } else {
            const TBytes bytes = pictures.PagePNG(0);
            png.assign(bytes.begin(), bytes.end());
          }
        } catch (const EKDNMemoryBudget &) {
          return static_cast<int>(kOverBudget);
        } catch (...) {
          return static_cast<int>(kOtherError);
        }
        uint32_t w = 0, h = 0;
        const bool sized = PngSize(png, w, h) && w == static_cast<uint32_t>(c.WidthIn * c.Dpi) &&
                           h == static_cast<uint32_t>(c.HeightIn * c.Dpi);
        return static_cast<int>(sized ? kDrawn : kWrongPicture);
      }, test::kRunawayLimit);
      EXPECT_EQ(outcome.Code, c.Fits ? kDrawn : kOverBudget);
      EXPECT_GT(outcome.Peak, 0);
      EXPECT_LE(outcome.Peak, kBudget * 11 / 10) << "the picture took " << (outcome.Peak >> 20) << " MB";
      if (!c.Fits) {
        EXPECT_FALSE(fs::exists(out)) << "a page refused leaves no file";
      }
    }
  }
  fs::remove_all(dir);
}

// Draws the first page of AFile at ADpi in a child process under the budget, from the start of the
// load to the end of the drawing: kDrawn, kOverBudget or kOtherError, and the peak.
test::TChildOutcome DrawFirstPage(const fs::path &AFile, int ADpi) {
  return test::InChildMeasured([&](test::TPeakMeasure &AMeasure) {
    KDNSetMemoryBudget(kBudget);
    const String name = UTF8ToString(AFile.string());
    TQuorvelCore core;
    core.BeginConversion(name);
    AMeasure.Start();
    try {
      core.LoadFromFile(name);
      TKDNPagePictures pictures(core.Editor(), ADpi);
      pictures.PagePNG(0);
    } catch (const EKDNMemoryBudget &) {
      return static_cast<int>(kOverBudget);
    } catch (...) {
      return static_cast<int>(kOtherError);
    }
    return static_cast<int>(kDrawn);
  }, test::kRunawayLimit);
}

std::string Hex(const std::string &ABytes) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  out.reserve(ABytes.size() * 2);
  for (unsigned char c : ABytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// What a page shows is held to the budget too: a picture a few kilobytes in the file and far
// larger than the budget decoded (from a package and from RTF) ends the drawing with the budget's
// error within the budget, however small the page's own picture.
TEST(PagePictureBudget, ADecodedPictureEndsTheDrawingWithinTheBudget) {
  const fs::path dir = test::FreshTestFolder("quorvel-shown-budget-");
  constexpr uint32_t kSide = 6000;  // 144 MB decoded
  const struct {
    const char *File;
    std::function<std::string()> Make;
  } cases[] = {
      {"picture.docx", [] { return test::PicturesDocx(1, kSide); }},
      {"picture.rtf",
       [] {
         return "{\\rtf1\\ansi {\\pict\\pngblip\\picw" + std::to_string(kSide) + "\\pich" + std::to_string(kSide) +
                "\\picwgoal2880\\pichgoal2880 " + Hex(test::OneColourPng(kSide, 90)) + "}\\par}";
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path file = dir / c.File;
    std::ofstream(file, std::ios::binary) << c.Make();
    const test::TChildOutcome outcome = DrawFirstPage(file, 10);
    EXPECT_EQ(outcome.Code, kOverBudget);
    EXPECT_GT(outcome.Peak, 0);
    EXPECT_LE(outcome.Peak, kBudget * 11 / 10) << "the drawing took " << (outcome.Peak >> 20) << " MB";
    fs::remove(file);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace page_picture_budget_test
}  // namespace kdn
