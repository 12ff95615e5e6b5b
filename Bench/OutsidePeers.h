#pragma once
// Outside converters timed in the same run as a reader, as peers: a command per file (pandoc,
// antiword), and LibreOffice's batch conversion to text with its start-up taken off (the same
// batch of one small file, run just before, is subtracted); and a reader's corpus benchmark
// beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "rtl/Types.h"

namespace kdn::bench {

inline std::string Quoted(const std::string &AText) {
  std::string q = "'";
  for (char c : AText) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool HaveCommand(const std::string &AName) {
  return std::system(("command -v " + AName + " > /dev/null 2>&1").c_str()) == 0;
}

// Seconds for running ACommand (with the file name appended) once per file; negative when the
// command is not installed.
inline double PerFileSeconds(const std::string &AProgram, const std::string &ACommand,
                             const std::vector<std::filesystem::path> &AFiles) {
  if (!HaveCommand(AProgram)) return -1;
  auto start = std::chrono::steady_clock::now();
  for (const auto &f : AFiles) {
    if (std::system((ACommand + " " + Quoted(f.string()) + " > /dev/null 2>&1").c_str()) != 0) {
      // A file the peer refuses still took its time.
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// LibreOffice's seconds for converting the files to text in one batch, less those of a batch of
// the first file alone; negative when soffice is not installed.
inline double LibreOfficeMarginalSeconds(const std::vector<std::filesystem::path> &AFiles) {
  if (!HaveCommand("soffice") || AFiles.empty()) return -1;
  const std::string out = (std::filesystem::temp_directory_path() / "quorvel-bench-lo").string();
  const std::string base = "soffice -env:UserInstallation=file://" + out +
                           "/profile --headless --convert-to txt:Text --outdir " + Quoted(out);
  auto run = [&](const std::vector<std::filesystem::path> &AList) {
    std::string cmd = base;
    for (const auto &f : AList) cmd += " " + Quoted(f.string());
    auto start = std::chrono::steady_clock::now();
    if (std::system((cmd + " > /dev/null 2>&1").c_str()) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  run({AFiles.front()});  // the profile is made once, outside the timing
  double one = run({AFiles.front()});
  double all = run(AFiles);
  std::filesystem::remove_all(out);
  return one < 0 || all < 0 ? -1 : all - one;
}

// A reader's corpus benchmark: every corpus file below ASub with the extension AExt read first,
// then ALoad over all of them in each pass; after this side, once, APeer run per file as
// APeerCommand and LibreOffice's batch over the same files. The ratios go to the counters
// ("x_" APeer, "x_libreoffice_marginal") and to a printed line that names AFormat.
template <typename TLoad>
void CorpusBesidePeers(benchmark::State &state, const std::string &ASub, const std::string &AExt, TLoad ALoad,
                       const char *AFormat, const std::string &APeer, const std::string &APeerCommand) {
  std::vector<std::filesystem::path> files;
  std::vector<TBytes> bytes;
  for (const std::filesystem::path &f : test::CorpusFiles(ASub, {AExt})) {
    std::string b = test::ReadFileBytes(f);
    files.push_back(f);
    bytes.emplace_back(b.begin(), b.end());
  }
  if (files.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  double seconds = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const TBytes &b : bytes) ALoad(b);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++passes;
  }
  const double ours = seconds / static_cast<double>(passes);
  // The peers once, after this side, in the same run.
  const double peer = PerFileSeconds(APeer, APeerCommand, files);
  const double office = LibreOfficeMarginalSeconds(files);
  state.counters["files"] = static_cast<double>(files.size());
  if (peer > 0) state.counters["x_" + APeer] = peer / ours;
  if (office > 0) state.counters["x_libreoffice_marginal"] = office / ours;
  std::printf(
      "%s corpus, %zu files: this reader %.4f s, %s per file %.3f s (%.0fx), LibreOffice batch less start-up %.3f s "
      "(%.0fx)\n",
      AFormat, files.size(), ours, APeer.c_str(), peer, peer > 0 ? peer / ours : 0.0, office,
      office > 0 ? office / ours : 0.0);
}

}  // namespace kdn::bench
