// Load a DOCX and save it as RTF, beside pandoc (-f docx -t rtf) and LibreOffice's batch
// conversion to RTF doing the same to the same files in the same run: the corpus documents this
// library loads, and the synthetic documents of 10, 100 and 500 pages (the save's time per page
// shows whether it grows linearly). pandoc starts once per file and LibreOffice once per batch;
// their start-up, measured on an empty document in the same run, is taken off, so that only their
// marginal time is compared. The ratios are printed.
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

std::map<int64_t, double> gPandoc, gOffice, gOwn, gSave;

void BM_Pandoc(benchmark::State &state) {
  const bench::TInput &input = bench::SavableInput<SaveRTF>(state.range(0));
  if (input.Files.empty() || bench::CommandSeconds("pandoc --version") < 0) {
    state.SkipWithError("no input or no pandoc");
    return;
  }
  const fs::path small = bench::SmallDocx("quorvel-rtf-bench-empty.docx");
  for (auto _ : state) {
    const bench::TPerFileRun run = bench::PerFileRun("pandoc -f docx -t rtf -s -o /dev/null", small, input);
    state.SetIterationTime(run.Marginal);
    gPandoc[state.range(0)] = run.Marginal;
    state.counters["startup_ms"] = run.Startup * 1000;
  }
}

void BM_LibreOffice(benchmark::State &state) {
  const bench::TInput &input = bench::SavableInput<SaveRTF>(state.range(0));
  if (input.Files.empty() || bench::CommandSeconds("command -v soffice") < 0) {
    state.SkipWithError("no input or no LibreOffice");
    return;
  }
  const fs::path out = fs::temp_directory_path() / "quorvel-rtf-bench-lo";
  fs::create_directories(out);
  const std::string soffice =
      "soffice -env:UserInstallation=file:///tmp/lo-quorvel-rtf-bench --headless "
      "--convert-to rtf --outdir " +
      bench::Quoted(out.string()) + " ";
  const std::string small = bench::Quoted(bench::SmallDocx("quorvel-rtf-bench-empty.docx").string());
  // The first start makes the profile; it is not timed.
  bench::CommandSeconds(soffice + small);
  for (auto _ : state) {
    const double start = bench::CommandSeconds(soffice + small);
    std::string files;
    for (const fs::path &file : input.Files) files += " " + bench::Quoted(file.string());
    const double total = bench::CommandSeconds(soffice + files);
    const double marginal = std::max(1e-6, total - start);
    state.SetIterationTime(marginal);
    gOffice[state.range(0)] = marginal;
    state.counters["startup_ms"] = start * 1000;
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
      std::printf(", pandoc (marginal) %8.1f ms: %.1fx faster", pandoc->second * 1000, pandoc->second / own);
    if (office != gOffice.end())
      std::printf(", LibreOffice (marginal) %8.1f ms: %.1fx faster", office->second * 1000, office->second / own);
    std::printf("\n");
  }
  bench::PrintSavePerPage(gSave);
  return 0;
}
