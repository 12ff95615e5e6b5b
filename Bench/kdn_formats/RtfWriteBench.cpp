// Load a DOCX and save it as RTF, beside pandoc (-f docx -t rtf) and LibreOffice's batch
// conversion to RTF doing the same to the same files in the same run: the corpus documents this
// library loads, and the synthetic documents of 10, 100 and 500 pages (the save's time per page
// shows whether it grows linearly). pandoc starts once per file and LibreOffice once per batch;
// their start-up, measured on an empty document in the same run, is taken off, so that only their
// marginal time is compared, start-up and batch sampled alternately; a ratio is printed only where
// the peers' spread leaves a difference to compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "DocxSaveBench.h"
#include "formats/KDNWriteRTF.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

void SaveRTF(TKDNLogDocEditor *ADoc, TStream *AStream) {
  TKDNWriteRTF(ADoc).SaveToStream(AStream);
}

std::map<int64_t, bench::TPeerMarginal> gPandoc, gOffice;
std::map<int64_t, double> gOwn, gSave;

void BM_Pandoc(benchmark::State &state) {
  const bench::TInput &input = bench::SavableInput<SaveRTF>(state.range(0));
  if (input.Files.empty() || bench::CommandSeconds("pandoc --version") < 0) {
    state.SkipWithError("no input or no pandoc");
    return;
  }
  const fs::path small = bench::SmallDocx("quorvel-rtf-bench-empty.docx");
  for (auto _ : state) {
    const bench::TPeerMarginal run = bench::PerFileRun("pandoc -f docx -t rtf -s -o /dev/null", small, input);
    state.SetIterationTime(std::max(run.Batch.Median, 1e-9));
    gPandoc[state.range(0)] = run;
    state.counters["startup_ms"] = run.Startup.Median * 1000;
  }
}

void BM_LibreOffice(benchmark::State &state) {
  const bench::TInput &input = bench::SavableInput<SaveRTF>(state.range(0));
  if (input.Files.empty() || bench::CommandSeconds("command -v soffice") < 0) {
    state.SkipWithError("no input or no LibreOffice");
    return;
  }
  const fs::path small = bench::SmallDocx("quorvel-rtf-bench-empty.docx");
  for (auto _ : state) {
    const bench::TPeerMarginal run = bench::LibreOfficePeer(small, input.Files, "rtf");
    state.SetIterationTime(std::max(run.Batch.Median, 1e-9));
    gOffice[state.range(0)] = run;
    state.counters["startup_ms"] = run.Startup.Median * 1000;
  }
}

void BM_LoadSave_Own(benchmark::State &state) {
  bench::LoadSavePass<SaveRTF>(state, gOwn);
}

// The save alone, over documents loaded before timing; per page for the synthetic documents.
void BM_SaveOnly_Own(benchmark::State &state) {
  bench::SaveOnlyPass<SaveRTF>(state, "rtf_kB", gSave);
}

}  // namespace

// The peers first at every input, so that the summary can print the ratios.
BENCHMARK(BM_Pandoc)->Arg(0)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOffice)->Arg(0)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSave_Own)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnly_Own)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto &[kind, own] : gOwn) {
    const std::string name = kind == 0 ? "corpus" : "synthetic-" + std::to_string(kind);
    auto pandoc = gPandoc.find(kind);
    auto office = gOffice.find(kind);
    std::printf("%-14s load + save as RTF %8.1f ms", name.c_str(), own * 1000);
    if (pandoc != gPandoc.end())
      std::printf(", pandoc %s: %s faster", bench::MarginalText(pandoc->second).c_str(),
                  bench::RatioText(pandoc->second, own).c_str());
    if (office != gOffice.end())
      std::printf(", LibreOffice %s: %s faster", bench::MarginalText(office->second).c_str(),
                  bench::RatioText(office->second, own).c_str());
    std::printf("\n");
  }
  bench::PrintSavePerPage(gSave);
  return 0;
}
