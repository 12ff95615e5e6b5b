// Adding relationships to one part: the tree keeps an index of targets and ids, so adding N
// relationships (each first asking whether its target is there) grows linearly. Beside it, the
// same additions with a search over every relationship, the way a tree without an index adds.
// Sizes N, 2N, 4N, 8N; the ratio to the scan is printed per size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "docx/KDNReadWriteOPC5.h"
#include "rtl/SysUtils.h"

using namespace kdn;

namespace {

const String TypeImage = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

std::vector<String> Targets(int64_t n) {
  std::vector<String> t;
  for (int64_t i = 1; i <= n; ++i) t.push_back(u"media/image" + IntToStr(i) + u".png");
  return t;
}

void BM_AddRelationships_Indexed(benchmark::State &state) {
  std::vector<String> targets = Targets(state.range(0));
  for (auto _ : state) {
    TOPCContainer opc;
    TOPCItem *doc = opc.Root()->AddNew(u"doc", u"word/document.xml");
    for (const String &t : targets) benchmark::DoNotOptimize(doc->AddNew(TypeImage, t));
  }
  state.SetComplexityN(state.range(0));
}

// The peer: the same additions, each preceded by a search over every relationship.
void BM_AddRelationships_Scan(benchmark::State &state) {
  std::vector<String> targets = Targets(state.range(0));
  for (auto _ : state) {
    std::vector<std::pair<String, String>> rels;  // id, target
    for (const String &t : targets) {
      bool found = false;
      for (const auto &r : rels)
        if (r.second == t) {
          found = true;
          break;
        }
      if (!found) rels.emplace_back(u"rId" + IntToStr(static_cast<Int64>(rels.size()) + 1), t);
    }
    benchmark::DoNotOptimize(rels.data());
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_AddRelationships_Indexed)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Complexity();
BENCHMARK(BM_AddRelationships_Scan)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Complexity();

// Prints indexed / scan per size after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name();
      auto slash = name.find('/');
      std::string size = slash == std::string::npos ? "" : name.substr(slash + 1);
      (name.find("Indexed") != std::string::npos ? FIndexed : FScan).push_back({size, r.GetAdjustedRealTime()});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto &[size, t] : FIndexed)
      for (const auto &[size2, t2] : FScan)
        if (size == size2) std::printf("N=%s indexed/scan %.3f\n", size.c_str(), t / t2);
  }

 private:
  std::vector<std::pair<std::string, double>> FIndexed, FScan;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
