// Scrolling the FMX preview through the synthetic documents of 100 and 500 sections: the time to
// paint one 600 x 400 screen after a move of one screen down, the device's pixels copied into the
// control's bitmap included. Only the visible pages paint, so the time per screen stays flat as
// the document grows: the 500 row prints its ratio to the 100 row measured in the same run
// ("x_of_100", near 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"
#include "fmx/KDNPreviewFmx.h"
#include "fmx/QuorvelFmx.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

std::map<int, double> gScreenSeconds;

void ScrollScreensFmx(benchmark::State &state) {
  const int sections = static_cast<int>(state.range(0));
  const fs::path file =
      test::PerfDir().empty() ? fs::path() : test::PerfDir() / ("synthetic-" + std::to_string(sections) + ".docx");
  if (file.empty() || !fs::exists(file)) {
    state.SkipWithError("no synthetic document here");
    return;
  }
  TQuorvelFmx doc;
  doc.LoadFromFile(UTF8ToString(file.string()));
  TFmxControl form(nullptr);
  auto *preview = KDNOwned<TKDNPreviewFmx>(&form);
  preview->SetParent(&form);
  preview->SetBounds(0, 0, 600, 400);
  preview->SetDocument(doc.Editor());
  preview->PaintSurface();  // the layout, once
  const Integer max = preview->VScroll()->Max();
  Integer y = 0;
  int64_t screens = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    y = y + 400 > max ? 0 : y + 400;
    preview->VScroll()->SetPosition(y);
    benchmark::DoNotOptimize(preview->PaintSurface());
    ++screens;
  }
  const double perScreen =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(screens);
  gScreenSeconds[sections] = perScreen;
  state.counters["ms_per_screen"] = perScreen * 1000;
  state.counters["pages"] = doc.Editor()->Pages()->Count();
  if (sections != 100 && gScreenSeconds.count(100)) state.counters["x_of_100"] = perScreen / gScreenSeconds[100];
}

}  // namespace

BENCHMARK(ScrollScreensFmx)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
