// Page pictures as PNG files: the pages of synthetic-100.docx (the shared perf folder; else a
// model-built document) painted at 96 dpi once, then encoded at each zlib level with and without
// row filters. Prints the time and size of each setting and the ratio to the peer on the same
// pages in the same run: libpng's simplified writer (filters on, its default level), as the
// encoder used it before, sizing the file with a whole encoding pass and then writing it.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "component/KDNPagePictures.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;

constexpr int MaxPages = 24;

const std::vector<TKDNRasterImage> &Pages() {
  static std::vector<TKDNRasterImage> pages = [] {
    std::vector<TKDNRasterImage> r;
    const std::filesystem::path f = test::PerfDir() / "synthetic-100.docx";
    if (test::PerfDir().empty() || !std::filesystem::exists(f)) return r;
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(f.string()));
    TKDNPagePictures pictures(&doc, 96);
    for (int i = 0; i < pictures.Count() && i < MaxPages; ++i) {
      Integer w = 0, h = 0;
      std::vector<uint32_t> pixels = pictures.PagePixels(i, w, h);
      TKDNRasterImage img;
      img.Resize(w, h);
      if (pixels.size() == img.Pixels.size()) std::copy(pixels.begin(), pixels.end(), img.Pixels.begin());
      r.push_back(std::move(img));
    }
    return r;
  }();
  return pages;
}

// The former encoder: the simplified interface's size pass, then its writing pass.
size_t EncodeTwoPass(const TKDNRasterImage &AImage) {
  std::vector<uint8_t> rows(AImage.Pixels.size() * 3);
  for (size_t i = 0; i < AImage.Pixels.size(); ++i) {
    TKDNStraightColor c = KDNUnpackPixel(AImage.Pixels[i]);
    rows[3 * i] = c.R;
    rows[3 * i + 1] = c.G;
    rows[3 * i + 2] = c.B;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(AImage.Width);
  image.height = static_cast<png_uint_32>(AImage.Height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, rows.data(), 0, nullptr)) return 0;
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr)) return 0;
  return size;
}

double G_PeerSeconds = 0;
size_t G_PeerBytes = 0;

void BM_PeerTwoPass(benchmark::State &state) {
  const auto &pages = Pages();
  if (pages.empty()) return state.SkipWithError("no perf folder");
  double seconds = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = 0;
    for (const auto &p : pages) bytes += EncodeTwoPass(p);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  G_PeerSeconds = seconds / static_cast<double>(state.iterations());
  G_PeerBytes = bytes;
  state.counters["bytes"] = static_cast<double>(bytes);
  std::printf("peer (simplified writer, two passes): %zu pages, %.1f ms, %zu bytes\n", pages.size(),
              1000 * G_PeerSeconds, bytes);
}
BENCHMARK(BM_PeerTwoPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Encode(benchmark::State &state) {
  const auto &pages = Pages();
  if (pages.empty()) return state.SkipWithError("no perf folder");
  const TKDNPngOptions options{static_cast<int>(state.range(0)), state.range(1) != 0};
  double seconds = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = 0;
    for (const auto &p : pages) bytes += KDNEncodePNG(p, options).size();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double perPass = seconds / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes);
  const bool chosen = options.Level == KDNPagePngOptions.Level && options.Filter == KDNPagePngOptions.Filter;
  std::printf("level %d, %s: %.1f ms, %zu bytes; time / peer %.3f, size / peer %.3f%s\n", options.Level,
              options.Filter ? "filtered" : "unfiltered", 1000 * perPass, bytes,
              G_PeerSeconds > 0 ? perPass / G_PeerSeconds : 0,
              G_PeerBytes > 0 ? static_cast<double>(bytes) / static_cast<double>(G_PeerBytes) : 0,
              chosen ? "  (page pictures)" : "");
}
BENCHMARK(BM_Encode)->ArgsProduct({{1, 3, 6, 9}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
