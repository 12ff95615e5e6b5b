// Paginating documents of 10, 100 and 500 sections on the raster device with the metric-compatible
// fonts. The documents are the model-built ones of SyntheticDoc.h (the make-up of the synthetic
// files in the shared perf folder), so that only layout is timed. The time per page must stay flat
// as documents grow; the whole run is set beside the reference word processor's measured
// conversion of the 500-section file to PDF (about 5.8 s on the project machine, 3.3 s of it
// start-up); the render benchmark runs that conversion itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "SyntheticDoc.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNDocProps.h"

namespace {

using namespace kdn;

constexpr double kReferenceSeconds500 = 5.8;

using bench::Build;

void BM_PaginateDocument(benchmark::State &state) {
  const int sections = static_cast<int>(state.range(0));
  auto doc = Build(sections);
  TKDNGDIWin gdi;
  gdi.SetSize(10, 10);
  TKDNClientArea area;
  area.SetCY1(0);
  area.SetCY2(gdi.PtToPixYF(792 - 144));
  TKDNPaginatorDoc pag(&doc->Editor, &gdi, &area);
  int pages = 0;
  for (auto _ : state) {
    pag.Paginate(&doc->Editor, doc->Editor.SEP()->GetClientWidth(), true);
    pages = doc->Editor.Pages()->Count();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
  state.counters["s_per_page"] =
      benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaginateDocument)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// The 500-section document once, against the reference conversion time.
void BM_Paginate500BesideReference(benchmark::State &state) {
  auto doc = Build(500);
  TKDNGDIWin gdi;
  gdi.SetSize(10, 10);
  TKDNClientArea area;
  area.SetCY1(0);
  area.SetCY2(gdi.PtToPixYF(792 - 144));
  TKDNPaginatorDoc pag(&doc->Editor, &gdi, &area);
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    pag.Paginate(&doc->Editor, doc->Editor.SEP()->GetClientWidth(), true);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  const double each = runs ? total / runs : 0;
  state.counters["pages"] = doc->Editor.Pages()->Count();
  state.counters["reference_ratio"] = each / kReferenceSeconds500;  // must stay below 0.05
  std::printf("paginate 500 sections: %.3f s, %d pages; reference conversion %.1f s; ratio %.4f\n", each,
              doc->Editor.Pages()->Count(), kReferenceSeconds500, each / kReferenceSeconds500);
}
BENCHMARK(BM_Paginate500BesideReference)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
