// Looking styles up by name must cost the same whatever the size of the sheet: a reader of a style
// sheet (the RTF reader does so) looks every style up by its name before adding it. The sheet is
// filled to N, 2N and 4N styles that way, then every name is looked up once more in another case;
// the ratio of the time per style at 4N to that at N is printed after the table (1.0 when a look-up
// does not grow with the sheet, 4.0 when it walks it).
#include <benchmark/benchmark.h>

#include "GrowthReport.h"
#include "model/KDNDocProps.h"
#include "rtl/SysUtils.h"

namespace {

using namespace kdn;

void BM_AddStylesLookingEachUpByName(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = std::make_unique<TKDNStyles>();
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      const String name = u"Custom Style " + IntToStr(i);
      if (!sheet->FindByName(name, astPara)) sheet->AddPara(name);
    }
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(sheet->FindByName(u"CUSTOM STYLE " + IntToStr(i), astPara));
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddStylesLookingEachUpByName)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return kdn::bench::RunWithGrowthReport(argc, argv);
}
