// Load a DOCX and save it as an HTML page with its pictures beside it, beside pandoc (-f docx -t
// html, one file at a time) doing the same to the same files in the same run: the corpus documents
// this library loads, and the synthetic documents of 10, 100 and 500 pages (the save's time per
// page shows whether it grows linearly). pandoc starts once per file; its start-up, measured on an
// empty document in the same run, is reported, and the ratios are printed against both its whole
// time and its time without the start-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

struct TInput {
  std::vector<fs::path> Files;
  std::vector<std::string> Bytes;
};

std::unique_ptr<TKDNLogDocEditor> Load(const std::string &ABytes, TKDNErrorManager *AErrors) {
  TMemoryStream in;
  in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  in.SetPosition(0);
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, AErrors, nullptr);
  TKDNReadDOCX(doc.get()).LoadFromStream(&in);
  return doc;
}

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

bool LoadSave(const std::string &ABytes) {
  TKDNErrorManager errors;
  std::unique_ptr<TKDNLogDocEditor> doc;
  try {
    doc = Load(ABytes, &errors);
  } catch (const Exception &) {
    return false;
  }
  TMemoryStream out;
  SaveHTML(doc.get(), &out);
  benchmark::DoNotOptimize(out.Size());
  return true;
}

// 0: the corpus files this library loads; 10, 100, 500: the synthetic document of that size.
const TInput &InputOf(int64_t AKind) {
  static std::map<int64_t, TInput> inputs;
  if (auto found = inputs.find(AKind); found != inputs.end()) return found->second;
  TInput &input = inputs[AKind];
  std::vector<fs::path> candidates;
  if (AKind == 0)
    candidates = test::CorpusFiles("docx", {".docx"});
  else if (!test::PerfDir().empty())
    candidates.push_back(test::PerfDir() / ("synthetic-" + std::to_string(AKind) + ".docx"));
  for (const fs::path &file : candidates) {
    std::ifstream f(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.empty() || !LoadSave(bytes)) continue;
    input.Files.push_back(file);
    input.Bytes.push_back(std::move(bytes));
  }
  return input;
}

double Seconds(const std::string &ACommand) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system((ACommand + " >/dev/null 2>&1").c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? s : -1;
}

std::string Quoted(const fs::path &APath) {
  return bench::Quoted(APath.string());
}

// An empty document saved by this library: what the peers' start-up is measured on.
fs::path EmptyDocx() {
  const fs::path path = fs::temp_directory_path() / "quorvel-html-bench-empty.docx";
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.Paras()->AppendPara(u"x");
  TMemoryStream out;
  TKDNWriteDOCX(&doc).SaveToStream(&out);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(out.Memory()), out.Size());
  return path;
}

std::map<int64_t, double> gPandoc, gPandocWhole, gOwn, gSave;

void BM_Pandoc(benchmark::State &state) {
  const TInput &input = InputOf(state.range(0));
  if (input.Files.empty() || Seconds("pandoc --version") < 0) {
    state.SkipWithError("no input or no pandoc");
    return;
  }
  const std::string empty = Quoted(EmptyDocx());
  for (auto _ : state) {
    // The quickest of a few runs: the first one also loads the program from disk.
    double start = Seconds("pandoc -f docx -t html -s -o /dev/null " + empty);
    for (int k = 0; k < 3; ++k) start = std::min(start, Seconds("pandoc -f docx -t html -s -o /dev/null " + empty));
    double total = 0;
    for (const fs::path &file : input.Files)
      total += std::max(0.0, Seconds("pandoc -f docx -t html -s -o /dev/null " + Quoted(file)));
    const double marginal = std::max(1e-6, total - start * static_cast<double>(input.Files.size()));
    state.SetIterationTime(total);
    gPandoc[state.range(0)] = marginal;
    gPandocWhole[state.range(0)] = total;
    state.counters["startup_ms"] = start * 1000;
  }
}

void BM_LoadSave_Own(benchmark::State &state) {
  const TInput &input = InputOf(state.range(0));
  if (input.Files.empty()) {
    state.SkipWithError("no input files");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (const std::string &bytes : input.Bytes) LoadSave(bytes);
  gOwn[state.range(0)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(input.Files.size());
}

// The save alone, over documents loaded before timing; per page for the synthetic documents.
void BM_SaveOnly_Own(benchmark::State &state) {
  const TInput &input = InputOf(state.range(0));
  std::vector<std::unique_ptr<TKDNErrorManager>> errors;
  std::vector<std::unique_ptr<TKDNLogDocEditor>> docs;
  for (const std::string &bytes : input.Bytes) {
    errors.push_back(std::make_unique<TKDNErrorManager>());
    docs.push_back(Load(bytes, errors.back().get()));
  }
  double written = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    written = 0;
    for (auto &doc : docs) {
      TMemoryStream out;
      SaveHTML(doc.get(), &out);
      written += static_cast<double>(out.Size());
    }
  }
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  gSave[state.range(0)] = pass;
  state.counters["html_kB"] = written / 1000;
  if (state.range(0) > 0) state.counters["ms_per_page"] = pass * 1000 / static_cast<double>(state.range(0));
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
    if (pandoc != gPandoc.end())
      std::printf(", pandoc %8.1f ms: %.1fx faster; pandoc without its start-ups %8.1f ms: %.1fx faster",
                  gPandocWhole[kind] * 1000, gPandocWhole[kind] / own, pandoc->second * 1000, pandoc->second / own);
    std::printf("\n");
  }
  for (const auto &[kind, save] : gSave)
    if (kind > 0)
      std::printf("synthetic-%-4lld save only %8.2f ms per page\n", static_cast<long long>(kind), save * 1000 / kind);
  fs::remove_all(fs::temp_directory_path() / "quorvel-html-bench");
  return 0;
}
