// DOCX to PDF through the document component beside LibreOffice headless on the same files, in
// the same run: the whole corpus in one process (LibreOffice: one batch), and the 500-section
// synthetic document alone. Each own row prints its ratio to LibreOffice's time ("x_faster") and
// the process's peak resident memory. Without soffice the LibreOffice rows are skipped and the
// own rows print no ratio.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> CorpusDocx() {
  if (test::CorpusDir().empty()) return {};
  return test::CorpusFiles("docx", {".docx"});
}

std::vector<fs::path> Synthetic500() {
  fs::path p = test::PerfDir().empty() ? fs::path() : test::PerfDir() / "synthetic-500.docx";
  if (p.empty() || !fs::exists(p)) return {};
  return {p};
}

bool HaveSoffice() {
  return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Seconds per pass of LibreOffice, by set ("corpus", "synthetic-500"), for the own rows' ratio.
std::map<std::string, double> gOfficePass;

// Every file to a PDF in memory; broken files raise and are counted, as a user would see them.
void ConvertOwn(benchmark::State &state, const std::string &ASet, const std::vector<fs::path> &AFiles) {
  if (AFiles.empty()) {
    state.SkipWithError("no input files here");
    return;
  }
  int64_t failed = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    failed = 0;
    for (const fs::path &file : AFiles) {
      try {
        TQuorvel q;
        q.LoadFromFile(UTF8ToString(file.string()));
        TMemoryStream pdf;
        q.SaveToStream(&pdf, aftPDF);
        benchmark::DoNotOptimize(pdf.Size());
      } catch (const Exception &) {
        ++failed;
      }
    }
  }
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  auto office = gOfficePass.find(ASet);
  if (office != gOfficePass.end()) state.counters["x_faster"] = office->second / pass;
  state.counters["files"] = static_cast<double>(AFiles.size());
  state.counters["refused"] = static_cast<double>(failed);
  state.counters["peak_MB"] = PeakMegabytes();
}

// One soffice batch over all files, with a profile of its own so that other runs don't collide.
void ConvertOffice(benchmark::State &state, const std::string &ASet, const std::vector<fs::path> &AFiles) {
  if (AFiles.empty()) {
    state.SkipWithError("no input files here");
    return;
  }
  if (!HaveSoffice()) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  const fs::path out = fs::temp_directory_path() / "quorvel-bench-lo-out";
  std::string cmd =
      "soffice -env:UserInstallation=file:///tmp/lo-quorvel-bench --headless --convert-to pdf --outdir '" +
      out.string() + "'";
  for (const fs::path &f : AFiles) cmd += " '" + f.string() + "'";
  cmd += " >/dev/null 2>&1";
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    fs::remove_all(out);
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("soffice failed");
      return;
    }
  }
  gOfficePass[ASet] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  fs::remove_all(out);
  state.counters["files"] = static_cast<double>(AFiles.size());
}

void BM_CorpusToPdf_LibreOffice(benchmark::State &state) {
  ConvertOffice(state, "corpus", CorpusDocx());
}
void BM_CorpusToPdf_Own(benchmark::State &state) {
  ConvertOwn(state, "corpus", CorpusDocx());
}
void BM_Synthetic500ToPdf_LibreOffice(benchmark::State &state) {
  ConvertOffice(state, "synthetic-500", Synthetic500());
}
void BM_Synthetic500ToPdf_Own(benchmark::State &state) {
  ConvertOwn(state, "synthetic-500", Synthetic500());
}

// LibreOffice first, so that the own rows can print the ratio. Its start-up is part of its time,
// as it is for a user converting a batch.
BENCHMARK(BM_CorpusToPdf_LibreOffice)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CorpusToPdf_Own)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Synthetic500ToPdf_LibreOffice)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Synthetic500ToPdf_Own)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
