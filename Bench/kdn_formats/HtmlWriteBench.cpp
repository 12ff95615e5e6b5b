// Load a DOCX and save it as an HTML page with its pictures beside it, beside pandoc (-f docx -t
// html, one file at a time) doing the same to the same files in the same run: the corpus documents
// this library loads, and the synthetic documents of 10, 100 and 500 pages (the save's time per
// page shows whether it grows linearly). pandoc starts once per file; its start-up, measured on an
// empty document in the same run, is reported, and the ratios are printed against both its whole
// time and its time without the start-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "DocxSaveBench.h"
#include "formats/KDNWriteHTML.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The folder the pictures are written to.
const String &PictureFolder() {
  static const String folder = [] {
    const fs::path dir = fs::temp_directory_path() / "quorvel-html-bench";
    fs::create_directories(dir);
    return UTF8ToString(dir.string() + "/");
  }();
  return folder;
}

void SaveHTML(TKDNLogDocEditor *ADoc, TStream *AStream) {
  TKDNWriteHTML writer(ADoc);
  writer.SetTempPath(PictureFolder());
  writer.SetPageFolder(PictureFolder());
  writer.SaveToStream(AStream);
}

std::map<int64_t, bench::TPeerMarginal> gPandoc;
std::map<int64_t, double> gOwn, gSave;

void BM_Pandoc(benchmark::State &state) {
  const bench::TInput &input = bench::SavableInput<SaveHTML>(state.range(0));
  if (input.Files.empty() || bench::CommandSeconds("pandoc --version") < 0) {
    state.SkipWithError("no input or no pandoc");
    return;
  }
  const fs::path small = bench::SmallDocx("quorvel-html-bench-empty.docx");
  for (auto _ : state) {
    const bench::TPeerMarginal run = bench::PerFileRun("pandoc -f docx -t html -s -o /dev/null", small, input);
    state.SetIterationTime(std::max(run.Batch.Median, 1e-9));
    gPandoc[state.range(0)] = run;
    state.counters["startup_ms"] = run.Startup.Median * 1000;
  }
}

void BM_LoadSave_Own(benchmark::State &state) {
  bench::LoadSavePass<SaveHTML>(state, gOwn);
}

// The save alone, over documents loaded before timing; per page for the synthetic documents.
void BM_SaveOnly_Own(benchmark::State &state) {
  bench::SaveOnlyPass<SaveHTML>(state, "html_kB", gSave);
}

}  // namespace

// The peers first at every input, so that the summary can print the ratios.
BENCHMARK(BM_Pandoc)->Arg(0)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSave_Own)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnly_Own)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto &[kind, own] : gOwn) {
    const std::string name = kind == 0 ? "corpus" : "synthetic-" + std::to_string(kind);
    auto pandoc = gPandoc.find(kind);
    std::printf("%-14s load + save as HTML %8.1f ms", name.c_str(), own * 1000);
    if (pandoc != gPandoc.end() && pandoc->second.Batch.Valid())
      std::printf(", pandoc %8.1f ms: %.1fx faster; pandoc %s: %s faster", pandoc->second.Batch.Median * 1000,
                  pandoc->second.Batch.Median / own, bench::MarginalText(pandoc->second).c_str(),
                  bench::RatioText(pandoc->second, own).c_str());
    std::printf("\n");
  }
  bench::PrintSavePerPage(gSave);
  fs::remove_all(fs::temp_directory_path() / "quorvel-html-bench");
  return 0;
}
