#pragma once
// A console reporter for benchmarks that run one edit at sizes N .. 8N: after the table it prints,
// per benchmark, the time per item at the largest size over the time per item at the smallest
// (1.0 for a cost that grows with the work, 8.0 for one that grows with its square).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kdn::bench {

class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  GrowthReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run> &ARuns) override {
    ConsoleReporter::ReportRuns(ARuns);
    for (const Run &run : ARuns) {
      auto rate = run.counters.find("items_per_second");
      if (run.error_occurred || rate == run.counters.end() || rate->second.value <= 0) continue;
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      const long size = std::stol(name.substr(slash + 1));
      FItemSeconds[name.substr(0, slash)].emplace_back(size, 1.0 / rate->second.value);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto &[name, sizes] : FItemSeconds) {
      if (sizes.size() < 2) continue;
      const auto &[small, smallCost] = sizes.front();
      const auto &[large, largeCost] = sizes.back();
      std::printf("%s: time per item at %ld over %ld: %.2f\n", name.c_str(), large, small, largeCost / smallCost);
    }
  }

 private:
  // Seconds per item, by size in the order run.
  std::map<std::string, std::vector<std::pair<long, double>>> FItemSeconds;
};

// The main of such a benchmark program.
inline int RunWithGrowthReport(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kdn::bench
