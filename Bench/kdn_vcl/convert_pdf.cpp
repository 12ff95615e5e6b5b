// DOCX to PDF through the document component beside LibreOffice headless on the same files, in
// the same run, each side taken in turns with the other over several rounds: the whole corpus in
// one process (LibreOffice: one batch, its start-up included as for a user), and the 500-section
// synthetic document alone. Printed: both medians with their spread and the ratio, or "not
// measurable" where the spreads overlap; the counter "x_faster" only where they stand apart.
// The example program is measured the way users script it, start-up included: the corpus
// converted by one call of `quorvel convert` per file (with the program's cache of font lookups
// filled by an earlier pass, and without it); the 100-section synthetic document rendered to
// 96 dpi PNG pages by `quorvel render` beside LibreOffice's conversion to PDF followed by
// `pdftoppm -r 96`; `quorvel --version` beside /bin/true, the least a process costs; and one call
// per file (the corpus, and the one-page sample) beside LibreOffice's batch and /bin/true in
// turns over several rounds, with processor time and page faults per call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "TestSupport.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

extern char **environ;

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

// Seconds of one pass converting every file to a PDF in memory; broken files raise and are
// counted in AFailed, as a user would see them.
double OwnPass(const std::vector<fs::path> &AFiles, int64_t &AFailed) {
  AFailed = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (const fs::path &file : AFiles) {
    try {
      TQuorvel q;
      q.LoadFromFile(UTF8ToString(file.string()));
      TMemoryStream pdf;
      q.SaveToStream(&pdf, aftPDF);
      benchmark::DoNotOptimize(pdf.Size());
    } catch (const Exception &) {
      ++AFailed;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Seconds of one soffice batch over all files (negative when it failed), with a profile of its
// own so that other runs don't collide; its start-up is part of its time, as it is for a user
// converting a batch.
double OfficePass(const std::vector<fs::path> &AFiles) {
  const fs::path out = fs::temp_directory_path() / "quorvel-bench-lo-out";
  std::string cmd =
      "soffice -env:UserInstallation=file:///tmp/lo-quorvel-bench --headless --convert-to pdf --outdir '" +
      out.string() + "'";
  for (const fs::path &f : AFiles) cmd += " '" + f.string() + "'";
  fs::remove_all(out);
  const double seconds = bench::CommandSeconds(cmd);
  fs::remove_all(out);
  return seconds;
}

// The files converted in this process beside LibreOffice's batch over them, taken in turns over
// several rounds: medians with their spread, and the ratio where the spreads stand apart. Without
// soffice only this side is timed.
void BesideLibreOffice(benchmark::State &state, const char *AWhat, const std::vector<fs::path> &AFiles) {
  if (AFiles.empty()) {
    state.SkipWithError("no input files here");
    return;
  }
  const int rounds = static_cast<int>(state.range(0));
  const bool office = HaveSoffice();
  if (office) OfficePass(AFiles);  // makes LibreOffice's profile, untimed
  int64_t failed = 0;
  bench::TInTurns times;
  for (auto _ : state)
    times = bench::InTurns([&] { return OwnPass(AFiles, failed); }, [&] { return office ? OfficePass(AFiles) : -1.0; },
                           rounds);
  std::printf("%s to PDF, %zu files, %d rounds in turns: %s\n", AWhat, AFiles.size(), rounds,
              office ? bench::InTurnsText(times, "LibreOffice batch").c_str()
                     : ("ours " + bench::SpreadText(times.Ours) + ", LibreOffice not installed").c_str());
  if (times.Peer.Valid() && times.Peer.Low > times.Ours.High)
    state.counters["x_faster"] = times.Peer.Median / times.Ours.Median;
  state.counters["files"] = static_cast<double>(AFiles.size());
  state.counters["refused"] = static_cast<double>(failed);
  state.counters["peak_MB"] = PeakMegabytes();
}

// What a child process cost: processor seconds (user and system) and the page faults it took.
struct TChildCost {
  double Cpu = 0;
  double Faults = 0;
};

// Runs AArgs (the program first) as a new process with its output discarded, as a script would;
// its exit code, -1 when it could not be started or did not exit. ACost, when given, gains what
// the process cost.
int Spawn(const std::vector<std::string> &AArgs, TChildCost *ACost = nullptr) {
  std::vector<char *> argv;
  for (const std::string &a : AArgs) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  int status = 0;
  rusage used{};
  if (started != 0 || wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status)) return -1;
  if (ACost) {
    ACost->Cpu += static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                  static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    ACost->Faults += static_cast<double>(used.ru_minflt + used.ru_majflt);
  }
  return WEXITSTATUS(status);
}

double Since(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

// Points the program's cache of font lookups (kept on disk between its calls) at a scratch folder
// for as long as it lives, so that a row neither uses nor disturbs the user's.
class TScratchFontCache {
 public:
  TScratchFontCache() {
    if (const char *old = std::getenv("XDG_CACHE_HOME")) FOld = old;
    FHad = std::getenv("XDG_CACHE_HOME") != nullptr;
    fs::remove_all(FDir);
    setenv("XDG_CACHE_HOME", FDir.c_str(), 1);
  }
  ~TScratchFontCache() {
    if (FHad)
      setenv("XDG_CACHE_HOME", FOld.c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
    fs::remove_all(FDir);
  }
  void Empty() const { fs::remove_all(FDir); }

 private:
  const fs::path FDir = fs::temp_directory_path() / "quorvel-bench-font-cache";
  std::string FOld;
  bool FHad = false;
};

// One call of the program per file into a scratch folder; files it refuses are counted. Warm: the
// calls find the font lookups of an untimed pass over the same files, as when a user converts
// files again; cold: each call starts with no cache, as the first call after fonts changed.
void ConvertProgram(benchmark::State &state, const std::vector<fs::path> &AFiles, bool AColdFonts) {
  if (AFiles.empty()) {
    state.SkipWithError("no input files here");
    return;
  }
  const fs::path out = fs::temp_directory_path() / "quorvel-bench-program-out";
  TScratchFontCache fonts;
  auto convert = [&](const fs::path &AFile) {
    return Spawn({QUORVEL_PROGRAM, "convert", AFile.string(), (out / (AFile.stem().string() + ".pdf")).string()});
  };
  fs::remove_all(out);
  fs::create_directories(out);
  if (!AColdFonts)
    for (const fs::path &file : AFiles) convert(file);
  int64_t failed = 0;
  double total = 0;
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    failed = 0;
    for (const fs::path &file : AFiles) {
      if (AColdFonts) fonts.Empty();
      const auto t0 = std::chrono::steady_clock::now();
      failed += convert(file) != 0;
      total += Since(t0);
    }
  }
  fs::remove_all(out);
  const double pass = total / static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(AFiles.size());
  state.counters["refused"] = static_cast<double>(failed);
  state.counters["ms_per_file"] = 1000 * pass / static_cast<double>(AFiles.size());
}

fs::path Synthetic100() {
  fs::path p = test::PerfDir().empty() ? fs::path() : test::PerfDir() / "synthetic-100.docx";
  return !p.empty() && fs::exists(p) ? p : fs::path();
}

size_t PngCount(const fs::path &ADir) {
  size_t n = 0;
  for (const auto &e : fs::directory_iterator(ADir)) n += e.path().extension() == ".png";
  return n;
}

// The 100-section file rendered to 96 dpi PNG pages by `quorvel render` beside LibreOffice's
// conversion to PDF followed by `pdftoppm -r 96`, taken in turns over several rounds.
void BM_Synthetic100Render_BesideLibreOffice(benchmark::State &state) {
  const fs::path file = Synthetic100();
  if (file.empty()) {
    state.SkipWithError("no synthetic-100.docx here");
    return;
  }
  const bool peer = HaveSoffice() && bench::HaveCommand("pdftoppm");
  const fs::path ours = fs::temp_directory_path() / "quorvel-bench-program-render";
  const fs::path theirs = fs::temp_directory_path() / "quorvel-bench-lo-render";
  const std::string convert =
      "soffice -env:UserInstallation=file:///tmp/lo-quorvel-bench --headless --convert-to pdf "
      "--outdir '" +
      theirs.string() + "' '" + file.string() + "'";
  const std::string raster =
      "pdftoppm -r 96 -png '" + (theirs / "synthetic-100.pdf").string() + "' '" + (theirs / "page").string() + "'";
  size_t pages = 0, peerPages = 0;
  auto program = [&] {
    fs::remove_all(ours);
    fs::create_directories(ours);
    const auto t0 = std::chrono::steady_clock::now();
    if (Spawn({QUORVEL_PROGRAM, "render", file.string(), (ours / "page-%d.png").string(), "--dpi", "96"}) != 0)
      return -1.0;
    const double s = Since(t0);
    pages = PngCount(ours);
    return s;
  };
  auto office = [&] {
    if (!peer) return -1.0;
    fs::remove_all(theirs);
    const double c = bench::CommandSeconds(convert);
    const double r = c < 0 ? -1 : bench::CommandSeconds(raster);
    if (r < 0) return -1.0;
    peerPages = PngCount(theirs);
    return c + r;
  };
  if (peer) office();  // makes LibreOffice's profile, untimed
  bench::TInTurns times;
  for (auto _ : state) times = bench::InTurns(program, office, static_cast<int>(state.range(0)));
  fs::remove_all(ours);
  fs::remove_all(theirs);
  if (!times.Ours.Valid()) {
    state.SkipWithError("quorvel render failed");
    return;
  }
  std::printf("render synthetic-100 at 96 dpi, %zu pages (peer %zu): %s\n", pages, peerPages,
              peer ? bench::InTurnsText(times, "LibreOffice + pdftoppm").c_str()
                   : ("ours " + bench::SpreadText(times.Ours) + ", peer not installed").c_str());
  if (times.Peer.Valid() && times.Peer.Low > times.Ours.High)
    state.counters["x_faster"] = times.Peer.Median / times.Ours.Median;
  state.counters["pages"] = static_cast<double>(pages);
}

// Milliseconds a start of AArgs takes, over 200 starts.
double StartMilliseconds(benchmark::State &state, const std::vector<std::string> &AArgs) {
  constexpr int kStarts = 200;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kStarts; ++i)
      if (Spawn(AArgs) != 0) {
        state.SkipWithError("the program failed");
        return 0;
      }
    total += Since(t0);
  }
  const double ms = 1000 * total / static_cast<double>(state.iterations()) / kStarts;
  state.counters["ms_per_start"] = ms;
  return ms;
}

double gTrueStart = 0;

void BM_Start_True(benchmark::State &state) {
  gTrueStart = StartMilliseconds(state, {"/bin/true"});
}
void BM_Start_ProgramVersion(benchmark::State &state) {
  const double ms = StartMilliseconds(state, {QUORVEL_PROGRAM, "--version"});
  if (gTrueStart > 0 && ms > 0) state.counters["x_true"] = ms / gTrueStart;
}

void BM_CorpusToPdf_BesideLibreOffice(benchmark::State &state) {
  BesideLibreOffice(state, "corpus", CorpusDocx());
}
void BM_CorpusToPdf_ProgramPerFile(benchmark::State &state) {
  ConvertProgram(state, CorpusDocx(), false);
}
void BM_CorpusToPdf_ProgramPerFileColdFonts(benchmark::State &state) {
  ConvertProgram(state, CorpusDocx(), true);
}
void BM_Synthetic500ToPdf_BesideLibreOffice(benchmark::State &state) {
  BesideLibreOffice(state, "synthetic-500", Synthetic500());
}

// The program as users script it, one call per corpus file, beside LibreOffice's batch over the
// same files and beside as many calls of /bin/true (the least a process costs), taken in turns
// over several rounds so that the machine's load touches all three alike. Printed: the medians
// with their spread, and the ratios of the medians (none where the spreads overlap). Per call:
// elapsed time, processor time and page faults of the program against /bin/true.
void PerCallAlternating(benchmark::State &state, const char *AWhat, const std::vector<fs::path> &files) {
  if (files.empty()) {
    state.SkipWithError("no input files here");
    return;
  }
  const bool office = HaveSoffice();
  const fs::path out = fs::temp_directory_path() / "quorvel-bench-alternate-out";
  TScratchFontCache fonts;
  std::string batch =
      "soffice -env:UserInstallation=file:///tmp/lo-quorvel-bench --headless --convert-to pdf --outdir '" +
      (out / "lo").string() + "'";
  for (const fs::path &f : files) batch += " '" + f.string() + "'";
  batch += " >/dev/null 2>&1";
  auto program = [&](TChildCost &ACost) {
    for (const fs::path &f : files)
      Spawn({QUORVEL_PROGRAM, "convert", f.string(), (out / (f.stem().string() + ".pdf")).string()}, &ACost);
  };
  fs::create_directories(out);
  TChildCost warm;
  program(warm);                           // fills the font lookups, as a user's earlier calls have
  if (office) std::system(batch.c_str());  // makes LibreOffice's profile
  const int rounds = static_cast<int>(state.range(0));
  std::vector<double> ours, oursCpu, oursFaults, theirs, trueWall, trueCpu, trueFaults;
  const double n = static_cast<double>(files.size());
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      TChildCost cost;
      auto t0 = std::chrono::steady_clock::now();
      program(cost);
      ours.push_back(Since(t0) / n);
      oursCpu.push_back(cost.Cpu / n);
      oursFaults.push_back(cost.Faults / n);
      if (office) {
        t0 = std::chrono::steady_clock::now();
        theirs.push_back(std::system(batch.c_str()) == 0 ? Since(t0) / n : -1);
      }
      TChildCost none;
      t0 = std::chrono::steady_clock::now();
      for (size_t i = 0; i < files.size(); ++i) Spawn({"/bin/true"}, &none);
      trueWall.push_back(Since(t0) / n);
      trueCpu.push_back(none.Cpu / n);
      trueFaults.push_back(none.Faults / n);
    }
  }
  fs::remove_all(out);
  const bench::TSpread o = bench::SpreadOf(ours), lo = bench::SpreadOf(theirs), t = bench::SpreadOf(trueWall);
  const bench::TSpread oc = bench::SpreadOf(oursCpu), tc = bench::SpreadOf(trueCpu);
  const bench::TSpread of = bench::SpreadOf(oursFaults), tf = bench::SpreadOf(trueFaults);
  const auto ratio = bench::MedianRatioText;
  std::printf("one call per file, %zu %s, %d rounds taken in turns (medians per file, spread):\n", files.size(), AWhat,
              rounds);
  std::printf("  quorvel convert    %s elapsed, %s processor, %.0f page faults (%.0f-%.0f)\n",
              bench::SpreadText(o).c_str(), bench::SpreadText(oc).c_str(), of.Median, of.Low, of.High);
  std::printf("  /bin/true          %s elapsed, %s processor, %.0f page faults (%.0f-%.0f)\n",
              bench::SpreadText(t).c_str(), bench::SpreadText(tc).c_str(), tf.Median, tf.Low, tf.High);
  if (office) std::printf("  LibreOffice batch  %s elapsed a file\n", bench::SpreadText(lo).c_str());
  std::printf("  LibreOffice batch / quorvel: %s; quorvel / /bin/true: %s elapsed, %s processor\n",
              ratio(lo, o).c_str(), ratio(o, t).c_str(), ratio(oc, tc).c_str());
  if (lo.Valid() && o.Valid() && lo.Low > o.High) state.counters["x_libreoffice"] = lo.Median / o.Median;
  if (oc.Valid() && tc.Median > 0) state.counters["cpu_x_true"] = oc.Median / tc.Median;
  state.counters["faults_per_call"] = of.Median;
  state.counters["faults_true"] = tf.Median;
}

void BM_CorpusPerCall_Alternating(benchmark::State &state) {
  PerCallAlternating(state, "corpus files", CorpusDocx());
}

// The bundled one-page sample, twenty calls a round: what a short call costs beside a process.
void BM_OnePagePerCall_Alternating(benchmark::State &state) {
  const fs::path sample = fs::path(QUORVEL_SOURCE_DIR) / "Tools/samples/sample.docx";
  PerCallAlternating(state, "calls on the one-page sample", std::vector<fs::path>(20, sample));
}

BENCHMARK(BM_CorpusToPdf_BesideLibreOffice)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CorpusToPdf_ProgramPerFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CorpusToPdf_ProgramPerFileColdFonts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Synthetic500ToPdf_BesideLibreOffice)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Synthetic100Render_BesideLibreOffice)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Start_True)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Start_ProgramVersion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CorpusPerCall_Alternating)->Arg(5)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OnePagePerCall_Alternating)->Arg(5)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
