// Scrolling the VCL preview (see PreviewScroll.h).
#include <benchmark/benchmark.h>

#include "../PreviewScroll.h"
#include "vcl/KDNPreviewVcl.h"
#include "vcl/QuorvelVcl.h"

using namespace kdn;

namespace {

void ScrollScreens(benchmark::State &state) {
  bench::ScrollScreens<TQuorvelVcl, TCustomControl, TKDNPreviewVcl>(state, KDNVclStartup);
}

}  // namespace

// Registers two runs, with arguments 100 and 500, each repeated until at least two seconds are
// measured; comparing them shows how cost grows.
BENCHMARK(ScrollScreens)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
