#pragma once
// What the benchmarks that take DOCX files as input share: the input (the corpus files the measured
// side handles, or one synthetic document of 10, 100 or 500 sections, read once), and the timing of
// a peer that is started once per file, whose start-up is measured on a small document in the same
// run so that its marginal time can be shown beside its whole time.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "OutsidePeers.h"
#include "TestSupport.h"

namespace kdn::bench {

struct TInput {
  std::vector<std::filesystem::path> Files;
  std::vector<std::string> Bytes;
  double TotalBytes = 0;
};

// 0: the corpus files for which AHandles succeeds (the broken packages are refused by both sides,
// so only the files handled here are compared); 10, 100, 500: the synthetic document of that size.
// Read once per kind and predicate.
template <typename THandles>
const TInput &InputOf(int64_t AKind, THandles AHandles) {
  static std::map<int64_t, TInput> inputs;
  auto found = inputs.find(AKind);
  if (found != inputs.end()) return found->second;
  TInput &input = inputs[AKind];
  std::vector<std::filesystem::path> candidates;
  if (AKind == 0)
    candidates = test::CorpusFiles("docx", {".docx"});
  else if (!test::PerfDir().empty())
    candidates.push_back(test::PerfDir() / ("synthetic-" + std::to_string(AKind) + ".docx"));
  for (const std::filesystem::path &file : candidates) {
    std::ifstream f(file, std::ios::binary);
    if (!f) continue;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!AHandles(bytes)) continue;
    input.Files.push_back(file);
    input.TotalBytes += static_cast<double>(bytes.size());
    input.Bytes.push_back(std::move(bytes));
  }
  return input;
}

// Seconds of running a shell command, its output discarded; negative when it failed.
inline double CommandSeconds(const std::string &ACommand) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system((ACommand + " >/dev/null 2>&1").c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? s : -1;
}

// A peer run once per file: its start-up, its whole time over the files, and that time less a
// start-up per file.
struct TPerFileRun {
  double Startup = 0;
  double Whole = 0;
  double Marginal = 0;
};

// Runs ACommand (a file name appended) on ASmall, the quickest of a few runs (the first one also
// loads the program from disk) being its start-up, then once on each input file.
inline TPerFileRun PerFileRun(const std::string &ACommand, const std::filesystem::path &ASmall, const TInput &AInput) {
  TPerFileRun run;
  const std::string small = ACommand + " " + Quoted(ASmall.string());
  run.Startup = CommandSeconds(small);
  for (int k = 0; k < 3; ++k) run.Startup = std::min(run.Startup, CommandSeconds(small));
  for (const std::filesystem::path &file : AInput.Files)
    run.Whole += std::max(0.0, CommandSeconds(ACommand + " " + Quoted(file.string())));
  run.Marginal = std::max(1e-6, run.Whole - run.Startup * static_cast<double>(AInput.Files.size()));
  return run;
}

}  // namespace kdn::bench
