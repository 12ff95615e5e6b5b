// A page whose style sheet repeats one rule ("p{color:red}") 25,000 times and 100,000 times (up to
// 1.2 MB), loaded into an editor, the work weighed as every growth benchmark weighs it
// (WorkCount.h): four times the rules cost four times the work where the load is linear in the
// sheet (every rule of a key is appended to the chain of that key, and the one paragraph of the
// page goes through all of them), sixteen times where it is quadratic; the limit is 6. Counted
// exactly by the growth checks (case "RepeatedRules", CountedWork.h).
#include <benchmark/benchmark.h>

#include <string>

#include "../CountedWork.h"
#include "../WorkCount.h"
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

void Load(const std::string &APage) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadHTML reader(&doc);
  TBytesStream s(TBytes(APage.begin(), APage.end()));
  reader.LoadFromStream(&s, false);
  benchmark::DoNotOptimize(doc.Paras()->Count());
}

void BM_RepeatedRuleGrowth(benchmark::State &state) {
  const int64_t rules = state.range(0);
  const std::string small = Page(rules), large = Page(4 * rules);
  kdn::bench::TWorkCounter counter;
  for (auto _ : state) {
    const auto a = counter.Measure([&] { Load(small); }, 3);
    const auto b = counter.Measure([&] { Load(large); }, 3);
    counter.Report(state, std::to_string(rules) + " and " + std::to_string(4 * rules) + " repeated rules", a, b, 6);
  }
}
BENCHMARK(BM_RepeatedRuleGrowth)->Arg(25000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int counted =
      kdn::bench::RunCounted(argc, argv, {{"RepeatedRules", [](int64_t ARules) -> kdn::bench::TPrepared {
                                             return [page = Page(ARules)] { Load(page); };
                                           }}});
  if (counted >= 0) return counted;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
