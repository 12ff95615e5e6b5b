// Loading Word 97-2003 files: the whole corpus in this process, beside antiword run per file and
// LibreOffice's batch conversion to text (its start-up taken off) over the same files in the same
// run; and generated files of growing size, for the cost per paragraph.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "DocBuilder.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;
namespace fs = std::filesystem;

struct TCorpus {
  std::vector<fs::path> Files;
  std::vector<TBytes> Bytes;
};

const TCorpus &Corpus() {
  static TCorpus corpus = [] {
    TCorpus c;
    for (const fs::path &f : test::CorpusFiles("doc", {".doc"})) {
      std::string b = test::ReadFileBytes(f);
      c.Files.push_back(f);
      c.Bytes.emplace_back(b.begin(), b.end());
    }
    return c;
  }();
  return corpus;
}

void LoadOne(const TBytes &ABytes) {
  TBytesStream s(ABytes);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TKDNReadDOC reader(&doc);
    reader.LoadFromStream(&s);
  } catch (const Exception &) {
  }
  benchmark::DoNotOptimize(doc.Paras()->Count());
}

void BM_DocCorpus(benchmark::State &state) {
  const TCorpus &c = Corpus();
  if (c.Files.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  double seconds = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const TBytes &b : c.Bytes) LoadOne(b);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++passes;
  }
  const double ours = seconds / static_cast<double>(passes);
  // The peers once, after this side, in the same run.
  const double antiword = bench::PerFileSeconds("antiword", "antiword -w 0", c.Files);
  const double office = bench::LibreOfficeMarginalSeconds(c.Files);
  state.counters["files"] = static_cast<double>(c.Files.size());
  if (antiword > 0) state.counters["x_antiword"] = antiword / ours;
  if (office > 0) state.counters["x_libreoffice_marginal"] = office / ours;
  std::printf(
      "DOC corpus, %zu files: this reader %.4f s, antiword per file %.3f s (%.0fx), LibreOffice batch less "
      "start-up %.3f s (%.0fx)\n",
      c.Files.size(), ours, antiword, antiword > 0 ? antiword / ours : 0.0, office, office > 0 ? office / ours : 0.0);
}
BENCHMARK(BM_DocCorpus)->Unit(benchmark::kMillisecond)->Iterations(5);

// A generated file of N paragraphs: the time grows with N alone.
void BM_DocGrowth(benchmark::State &state) {
  test::TDocBuilder b;
  std::u16string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"Some words of a paragraph, and a few more of it.\r";
  b.Pieces = {{text, true}};
  std::vector<uint8_t> file = b.Bytes();
  const TBytes bytes(file.begin(), file.end());
  for (auto _ : state) LoadOne(bytes);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DocGrowth)
    ->RangeMultiplier(2)
    ->Range(1024, 8192)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
