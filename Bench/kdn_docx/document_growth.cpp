// Work on a whole document that the program quorvel has no command for, and that must grow with
// the document: accepting and rejecting all tracked changes of a file of N paragraphs, each holding
// an insertion and a deletion, and a table of N rows of 10 columns added through the interface.
// Counted exactly by the growth checks (Bench/growth_checks.py): "--counted AcceptAll FILE" and
// "--counted RejectAll FILE" load FILE (a file of Bench/growth_files.py's kind "revisions") and
// count the command alone; "--counted AddRows N" counts the table's making. As a benchmark it
// weighs the work at N and 4N as every growth benchmark does (WorkCount.h); the limit is 6.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../CountedWork.h"
#include "../WorkCount.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;

struct TLoaded {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
};

std::shared_ptr<TLoaded> Load(const std::string &AFile) {
  auto loaded = std::make_shared<TLoaded>();
  TKDNReadDOCX(&loaded->Doc).LoadFromFile(UTF8ToString(AFile));
  return loaded;
}

kdn::bench::TPrepared Resolve(const std::string &AFile, TKDNCommand ACommand) {
  return [loaded = Load(AFile), ACommand] {
    loaded->Doc.Command(ACommand);
    benchmark::DoNotOptimize(loaded->Doc.Paras()->Count());
  };
}

void AddRows(int64_t ARows) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  benchmark::DoNotOptimize(doc.Paras()->AddTable(10, static_cast<Integer>(ARows)));
}

void BM_AddRowsGrowth(benchmark::State &state) {
  const int64_t rows = state.range(0);
  kdn::bench::TWorkCounter counter;
  for (auto _ : state) {
    const auto a = counter.Measure([&] { AddRows(rows); }, 3);
    const auto b = counter.Measure([&] { AddRows(4 * rows); }, 3);
    counter.Report(state, std::to_string(rows) + " and " + std::to_string(4 * rows) + " rows", a, b, 6);
  }
}
BENCHMARK(BM_AddRowsGrowth)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const bool sized = argc == 4 && std::string(argv[2]) == "AddRows";
  const int counted =
      sized ? kdn::bench::RunCounted(
                  argc, argv,
                  {{"AddRows", [](int64_t ARows) -> kdn::bench::TPrepared { return [ARows] { AddRows(ARows); }; }}})
            : kdn::bench::RunCountedOn(
                  argc, argv,
                  {{"AcceptAll", [](const std::string &AFile) { return Resolve(AFile, kdcRevisionAcceptAll); }},
                   {"RejectAll", [](const std::string &AFile) { return Resolve(AFile, kdcRevisionRejectAll); }}});
  if (counted >= 0) return counted;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
