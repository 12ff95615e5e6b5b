// Our page pictures beside the reference word processor's (its PDF of each file, made once with
// pdftoppm -r 48): a coarse similarity of ink maps in 8-pixel cells, for the files whose page
// counts agree. Single pages are kept as pictures in Tests/data/render/lo; of multi-page files only
// the ink maps are kept, in Tests/data/render/lo-pages (one text file a document: its page count
// and picture size, then the first pages' maps as hex digits of 4 cells each, row by row). The
// medians are recorded and must not drop.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

// Fontconfig keeps a little of its configuration parse unreachable; not ours to free.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace kdn {
namespace {

// Darkness 0..255 of an RGB value.
int Dark(uint32_t APixel) {
  const int r = (APixel >> 16) & 0xFF, g = (APixel >> 8) & 0xFF, b = APixel & 0xFF;
  return 255 - (r * 299 + g * 587 + b * 114) / 1000;
}

// Which 8 x 8 cells hold ink (a pixel darker than 96).
std::vector<bool> InkMap(const uint32_t *APixels, int AStride, int AWidth, int AHeight, bool APremulAlpha) {
  const int cw = (AWidth + 7) / 8, ch = (AHeight + 7) / 8;
  std::vector<bool> map(static_cast<size_t>(cw * ch));
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      uint32_t p = APixels[y * AStride + x];
      // Premultiplied pixels over white: what is not covered shows white.
      int d = Dark(p);
      if (APremulAlpha) d = std::max(0, d - (255 - static_cast<int>(p >> 24)));
      if (d > 96) map[static_cast<size_t>((y / 8) * cw + x / 8)] = true;
    }
  return map;
}

TEST(RenderLibreOffice, InkMapsOfSinglePagesAgree) {
  KDN_REQUIRE_CORPUS();
  for (auto [name, family] : {std::pair{u"Calibri", u"Carlito"}, std::pair{u"Cambria", u"Caladea"}})
    if (KDNResolveFont(name, false, false)->Family != family) GTEST_SKIP() << "fonts of the setup not installed";
  std::vector<double> scores;
  for (const auto &entry : std::filesystem::directory_iterator(test::DataFile("render/lo"))) {
    const std::string stem = entry.path().stem().string();
    const auto docx = test::CorpusDir() / "docx" / (stem + ".docx");
    if (!std::filesystem::exists(docx)) continue;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> ref(
        cairo_image_surface_create_from_png(entry.path().c_str()), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(ref.get()), CAIRO_STATUS_SUCCESS) << entry.path();
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX reader(&doc);
    reader.LoadFromFile(UTF8ToString(docx.string()));
    TKDNGDIWin gdi;
    gdi.SetZoom(0.5);  // 48 dpi
    // Only single pages are kept from the reference: compare where we agree on the count.
    if (KDNPaginateForPaint(&doc, &gdi) != 1) continue;
    const int w = cairo_image_surface_get_width(ref.get()), h = cairo_image_surface_get_height(ref.get());
    gdi.SetSize(w, h);
    gdi.DC()->FillRect(0, 0, w, h, 0xFFFFFF);
    KDNPaintPage(&doc, &gdi, 0);
    if (std::getenv("QUORVEL_SAVE_RENDER")) {
      // Our page beside the reference, for looking at.
      cairo_surface_t *ours = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(gdi.GetBitmap()),
                                                                  CAIRO_FORMAT_ARGB32, w, h, gdi.DC()->Stride());
      cairo_surface_write_to_png(ours, ("/tmp/quorvel-lo-" + stem + ".png").c_str());
      cairo_surface_destroy(ours);
    }
    cairo_surface_flush(ref.get());
    const auto refMap = InkMap(reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(ref.get())),
                               cairo_image_surface_get_stride(ref.get()) / 4, w, h, false);
    const auto ourMap = InkMap(gdi.GetBitmap(), gdi.DC()->Stride() / 4, w, h, true);
    size_t equal = 0;
    for (size_t i = 0; i < refMap.size(); ++i) equal += refMap[i] == ourMap[i];
    const double score = static_cast<double>(equal) / static_cast<double>(refMap.size());
    std::printf("%-32s %.3f\n", stem.c_str(), score);
    scores.push_back(score);
  }
  ASSERT_FALSE(scores.empty());
  std::sort(scores.begin(), scores.end());
  const double median = scores[scores.size() / 2];
  std::printf("median of %zu pages: %.3f\n", scores.size(), median);
  // Recorded: 0.977 over eight single-page files (most of a page is white in both, so the
  // measure moves little; a page painted blank or shifted scores well below 0.9).
  EXPECT_GE(median, 0.96);
}

// The cells of a stored map: hex digits, the high bit of each first.
std::vector<bool> StoredMap(const std::string &AHex, size_t ACells) {
  std::vector<bool> map;
  for (char c : AHex) {
    const int v = c <= '9' ? c - '0' : c - 'a' + 10;
    for (int b = 3; b >= 0; --b) map.push_back((v >> b) & 1);
  }
  map.resize(ACells);
  return map;
}

TEST(RenderLibreOffice, InkMapsOfMultiPageFilesAgree) {
  KDN_REQUIRE_CORPUS();
  for (auto [name, family] : {std::pair{u"Calibri", u"Carlito"}, std::pair{u"Cambria", u"Caladea"}})
    if (KDNResolveFont(name, false, false)->Family != family) GTEST_SKIP() << "fonts of the setup not installed";
  std::vector<double> scores;
  int documents = 0;
  for (const auto &entry : std::filesystem::directory_iterator(test::DataFile("render/lo-pages"))) {
    const std::string stem = entry.path().stem().string();
    const auto docx = test::CorpusDir() / "docx" / (stem + ".docx");
    if (!std::filesystem::exists(docx)) continue;
    std::ifstream in(entry.path());
    int refPages = 0, w = 0, h = 0;
    ASSERT_TRUE(in >> refPages >> w >> h) << entry.path();
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX reader(&doc);
    reader.LoadFromFile(UTF8ToString(docx.string()));
    TKDNGDIWin gdi;
    gdi.SetZoom(0.5);  // 48 dpi
    const int pages = KDNPaginateForPaint(&doc, &gdi);
    if (pages != refPages) {
      std::printf("%-32s %d pages, reference %d: not compared\n", stem.c_str(), pages, refPages);
      continue;
    }
    ++documents;
    gdi.SetSize(w, h);
    const size_t cells = static_cast<size_t>(((w + 7) / 8) * ((h + 7) / 8));
    std::string hex;
    for (int page = 0; std::getline(in >> std::ws, hex) && page < pages; ++page) {
      gdi.DC()->FillRect(0, 0, w, h, 0xFFFFFF);
      KDNPaintPage(&doc, &gdi, page);
      if (std::getenv("QUORVEL_SAVE_RENDER")) {
        cairo_surface_t *ours = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(gdi.GetBitmap()),
                                                                    CAIRO_FORMAT_ARGB32, w, h, gdi.DC()->Stride());
        cairo_surface_write_to_png(ours, ("/tmp/quorvel-lo-" + stem + "-" + std::to_string(page + 1) + ".png").c_str());
        cairo_surface_destroy(ours);
      }
      const auto refMap = StoredMap(hex, cells);
      const auto ourMap = InkMap(gdi.GetBitmap(), gdi.DC()->Stride() / 4, w, h, true);
      size_t equal = 0;
      for (size_t i = 0; i < cells; ++i) equal += refMap[i] == ourMap[i];
      const double score = static_cast<double>(equal) / static_cast<double>(cells);
      std::printf("%-32s page %2d %.3f\n", stem.c_str(), page + 1, score);
      scores.push_back(score);
    }
  }
  if (scores.empty()) GTEST_SKIP() << "no multi-page file whose page count agrees";
  std::sort(scores.begin(), scores.end());
  const double median = scores[scores.size() / 2];
  std::printf("median of %zu pages of %d documents: %.3f\n", scores.size(), documents, median);
  // Recorded: 0.968 over 20 pages of the 7 of 15 files whose page counts agree (the lowest are the
  // pages of a press digest where our table cells wrap text far narrower than the reference's).
  EXPECT_GE(median, 0.95);
}
}  // namespace
}  // namespace kdn
