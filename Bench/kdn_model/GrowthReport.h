#pragma once
// A console reporter for benchmarks that run one edit at sizes N .. 8N: after the table it prints,
// per benchmark, the time per item at the largest size over the time per item at the smallest
// (1.0 for a cost that grows with the work, 8.0 for one that grows with its square). With
// repetitions each size counts by its median.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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
      // With repetitions a size also reports aggregates (mean, median, deviation, variation): only
      // the median stands for the size; the other aggregates are not times.
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      const std::string args = run.run_name.args;
      if (args.empty()) continue;
      const long size = std::stol(args);
      TSize &entry = FItemSeconds[name][size];
      if (aggregate)
        entry.Median = 1.0 / rate->second.value;
      else
        entry.Runs.push_back(1.0 / rate->second.value);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto &[name, sizes] : FItemSeconds) {
      if (sizes.size() < 2) continue;
      const auto &[small, smallCost] = *sizes.begin();
      const auto &[large, largeCost] = *sizes.rbegin();
      std::printf("%s: time per item at %ld over %ld: %.2f\n", name.c_str(), large, small,
                  largeCost.Seconds() / smallCost.Seconds());
    }
  }

 private:
  struct TSize {
    double Median = 0;         // the median aggregate of repetitions, when there are
    std::vector<double> Runs;  // the single runs
    // The median of repetitions, else the middle of the runs.
    double Seconds() const {
      if (Median > 0 || Runs.empty()) return Median;
      std::vector<double> sorted = Runs;
      std::sort(sorted.begin(), sorted.end());
      return sorted[sorted.size() / 2];
    }
  };
  // Seconds per item, by benchmark and size.
  std::map<std::string, std::map<long, TSize>> FItemSeconds;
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
