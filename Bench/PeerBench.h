#pragma once
// What the benchmarks that take DOCX files as input share: the input (the corpus files the measured
// side handles, or one synthetic document of 10, 100 or 500 sections, read once), and the timing of
// a peer that is started once per file, whose start-up is measured on a small document in the same
// run, alternately with the whole, so that its marginal time can be shown beside its whole time.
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

// A peer run once per file over the input beside its start-up on ASmall (see PerFilePeer).
inline TPeerMarginal PerFileRun(const std::string &ACommand, const std::filesystem::path &ASmall,
                                const TInput &AInput) {
  const std::string program = ACommand.substr(0, ACommand.find(' '));
  return PerFilePeer(program, ACommand, ASmall, AInput.Files);
}

}  // namespace kdn::bench
