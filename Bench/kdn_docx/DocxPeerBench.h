#pragma once
// What the DOCX benchmarks share besides their input (InputOf, as for every benchmark of DOCX input):
// the python3-docx peer run over the same files in the same run, timed inside its own process so
// that starting the interpreter is not counted.
// Both sides are timed by the wall clock and by the processor time their process used: on a busy
// machine the wall clock also counts the waits for a free core, processor time does not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../PeerBench.h"

namespace kdn::bench {

namespace fs = std::filesystem;

// Seconds of one pass over an input.
struct TPass {
  double Wall = 0;
  double Cpu = 0;
};

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A python3-docx script run as "script PASSES FILE...": it must print the wall-clock and the
// processor seconds of one pass and the number of files it could open. AWork is the per-file
// work, indented for the try block.
inline std::string PeerScript(const std::string &AImports, const std::string &AWork) {
  return "import sys, time\nimport docx\n" + AImports +
         "passes = int(sys.argv[1])\nfiles = sys.argv[2:]\nok = 0\n"
         "start = time.perf_counter()\ncpu = time.process_time()\n"
         "for _ in range(passes):\n    ok = 0\n    for name in files:\n        try:\n" +
         AWork +
         "            ok += 1\n        except Exception:\n            pass\n"
         "print((time.perf_counter() - start) / passes, (time.process_time() - cpu) / passes, ok)\n";
}

// One pass of the peer script over the input; a negative wall time when the peer could not run.
inline TPass PeerPass(const TInput &AInput, const std::string &AScript, const std::string &AScriptName, int &AOpened) {
  fs::path script = fs::temp_directory_path() / AScriptName;
  std::ofstream(script) << AScript;
  std::string command = "/usr/bin/python3 " + script.string() + " 3";
  for (const fs::path &file : AInput.Files) command += " '" + file.string() + "'";
  command += " 2>/dev/null";
  TPass pass{-1, -1};
  AOpened = 0;
  if (FILE *p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf %lf %d", &pass.Wall, &pass.Cpu, &AOpened) != 3) pass.Wall = -1;
    pclose(p);
  }
  return pass;
}

// The body of the peer's benchmark: one timed pass, kept in APasses for the ratio.
inline void RunPeer(benchmark::State &state, const TInput &AInput, const std::string &AScript,
                    const std::string &AScriptName, std::map<int64_t, TPass> &APasses) {
  if (AInput.Files.empty()) {
    state.SkipWithError("no input files");
    return;
  }
  int opened = 0;
  for (auto _ : state) {
    TPass pass = PeerPass(AInput, AScript, AScriptName, opened);
    if (pass.Wall < 0) {
      state.SkipWithError("python3-docx did not run");
      return;
    }
    state.SetIterationTime(pass.Wall);
    APasses[state.range(0)] = pass;
    state.counters["cpu_ms"] = pass.Cpu * 1000;
  }
  state.counters["files"] = static_cast<double>(opened);
}

// The ratios of a pass of the own side to the peer's pass on the same input, when there is one.
inline void CountRatios(benchmark::State &state, const std::map<int64_t, TPass> &APeer, const TPass &AOwn) {
  state.counters["cpu_ms"] = AOwn.Cpu * 1000;
  auto peer = APeer.find(state.range(0));
  if (peer == APeer.end() || AOwn.Wall <= 0 || AOwn.Cpu <= 0) return;
  state.counters["x_faster_than_python_docx"] = peer->second.Wall / AOwn.Wall;
  state.counters["x_faster_cpu"] = peer->second.Cpu / AOwn.Cpu;
}

// Runs ADo over every file of the input in each iteration and returns the time of one pass
// (wall and processor); counts the files, records the pass in APasses and the ratios to the peer's.
// False, with the benchmark skipped, when there is no input.
template <typename F>
bool OwnPass(benchmark::State &state, const TInput &AInput, F ADo, std::map<int64_t, TPass> &APasses,
             const std::map<int64_t, TPass> &APeer, TPass &APass) {
  if (AInput.Files.empty()) {
    state.SkipWithError("no input files");
    return false;
  }
  auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state)
    for (const std::string &bytes : AInput.Bytes) ADo(bytes);
  const double n = static_cast<double>(state.iterations());
  APass = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n,
           (ProcessCpuSeconds() - cpu0) / n};
  state.counters["files"] = static_cast<double>(AInput.Files.size());
  APasses[state.range(0)] = APass;
  CountRatios(state, APeer, APass);
  return true;
}

}  // namespace kdn::bench
