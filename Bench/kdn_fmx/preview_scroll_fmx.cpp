// Scrolling the FMX preview (see PreviewScroll.h), the device's pixels copied into the control's
// bitmap included.
#include <benchmark/benchmark.h>

#include "../PreviewScroll.h"
#include "fmx/KDNPreviewFmx.h"
#include "fmx/QuorvelFmx.h"

using namespace kdn;

namespace {

void ScrollScreensFmx(benchmark::State &state) {
  bench::ScrollScreens<TQuorvelFmx, TFmxControl, TKDNPreviewFmx>(state, [] {});
}

}  // namespace

BENCHMARK(ScrollScreensFmx)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
