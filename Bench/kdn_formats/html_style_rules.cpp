// A page whose style sheet repeats one rule ("p{color:red}") 25,000 to 200,000 times (up to 2.4 MB),
// loaded into an editor: rules_per_second stays flat where the load is linear in the sheet (every
// rule of a key is appended to the chain of that key, and the one paragraph of the page goes
// through all of them).
#include <benchmark/benchmark.h>

#include <string>

#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

namespace {

using namespace kdn;

std::string Page(int64_t ARules) {
  std::string page = "<html><head><style>";
  page.reserve(static_cast<size_t>(ARules) * 12 + 100);
  for (int64_t i = 0; i < ARules; ++i) page += "p{color:red}";
  return page + "</style></head><body><p>x</p></body></html>";
}

void BM_RepeatedRule(benchmark::State &state) {
  const std::string page = Page(state.range(0));
  for (auto _ : state) {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadHTML reader(&doc);
    TBytesStream s(TBytes(page.begin(), page.end()));
    reader.LoadFromStream(&s, false);
    benchmark::DoNotOptimize(doc.Paras()->Count());
  }
  state.counters["rules_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepeatedRule)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
