// An RTF file whose style sheet names N paragraph styles and N character styles, each used by a
// paragraph of its own, loaded into an editor at N = 1,000 and 4,000, the work weighed as every
// growth benchmark weighs it (WorkCount.h): four times the styles cost four times the work where
// a style is found by its name at once, sixteen times where each name is looked for among all the
// styles before it; the limit is 6. Counted exactly by the growth checks (case "StyleNames",
// CountedWork.h).
#include <benchmark/benchmark.h>

#include <string>

#include "../CountedWork.h"
#include "../WorkCount.h"
#include "formats/KDNReadRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

namespace {

using namespace kdn;

std::string Styled(int64_t AStyles) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}";
  for (int64_t i = 1; i <= AStyles; ++i) {
    rtf += "{\\s" + std::to_string(i) + "\\sbasedon0\\li" + std::to_string(i % 700) + " Paragraph Style " +
           std::to_string(i) + ";}";
    rtf += "{\\*\\cs" + std::to_string(AStyles + i) + "\\b Character Style " + std::to_string(i) + ";}";
  }
  rtf += "}\n";
  for (int64_t i = 1; i <= AStyles; ++i)
    rtf += "\\pard\\s" + std::to_string(i) + " text {\\cs" + std::to_string(AStyles + i) + " styled}\\par\n";
  return rtf + "}";
}

void Load(const std::string &ARtf) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadRTF reader(&doc);
  TBytesStream s(TBytes(ARtf.begin(), ARtf.end()));
  reader.LoadFromStream(&s, false);
  benchmark::DoNotOptimize(doc.Paras()->Count());
}

void BM_StyleNamesGrowth(benchmark::State &state) {
  const int64_t styles = state.range(0);
  const std::string small = Styled(styles), large = Styled(4 * styles);
  kdn::bench::TWorkCounter counter;
  for (auto _ : state) {
    const auto a = counter.Measure([&] { Load(small); }, 3);
    const auto b = counter.Measure([&] { Load(large); }, 3);
    counter.Report(state, std::to_string(styles) + " and " + std::to_string(4 * styles) + " styles", a, b, 6);
  }
}
BENCHMARK(BM_StyleNamesGrowth)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int counted = kdn::bench::RunCounted(argc, argv, {{"StyleNames", [](int64_t AStyles) -> kdn::bench::TPrepared {
                                                             return [rtf = Styled(AStyles)] { Load(rtf); };
                                                           }}});
  if (counted >= 0) return counted;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
