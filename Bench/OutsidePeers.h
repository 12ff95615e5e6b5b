#pragma once
// Outside converters timed in the same run as a reader, as peers: a command per file (pandoc,
// antiword), and LibreOffice's batch conversion, each with its start-up taken off (start-up and
// batch sampled alternately over several rounds, medians compared, and no ratio where the spread
// swallows the difference); and a reader's corpus benchmark beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Seconds of running a shell command, its output discarded; negative when it failed.
inline double CommandSeconds(const std::string &ACommand) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system((ACommand + " >/dev/null 2>&1").c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? s : -1;
}

// Samples of one timing: their median and the range they spread over (seconds; negative: none).
struct TSpread {
  double Median = -1, Low = -1, High = -1;
  bool Valid() const { return Median >= 0; }
};

inline TSpread SpreadOf(std::vector<double> ASamples) {
  TSpread s;
  ASamples.erase(std::remove_if(ASamples.begin(), ASamples.end(), [](double v) { return v < 0; }), ASamples.end());
  if (ASamples.empty()) return s;
  std::sort(ASamples.begin(), ASamples.end());
  const size_t n = ASamples.size();
  s.Median = n % 2 ? ASamples[n / 2] : (ASamples[n / 2 - 1] + ASamples[n / 2]) / 2;
  s.Low = ASamples.front();
  s.High = ASamples.back();
  return s;
}

// "1.234 s (1.200-1.300)": a median with its spread.
inline std::string SpreadText(const TSpread &ASpread) {
  if (!ASpread.Valid()) return "not run";
  char text[96];
  std::snprintf(text, sizeof text, "%.3f s (%.3f-%.3f)", ASpread.Median, ASpread.Low, ASpread.High);
  return text;
}

// Two sides timed in turns, round after round (each call gives seconds, negative when it failed),
// so that a change in the machine's load touches both alike.
struct TInTurns {
  TSpread Ours, Peer;
};

inline TInTurns InTurns(const std::function<double()> &AOurs, const std::function<double()> &APeer, int ARounds) {
  std::vector<double> ours, peer;
  for (int r = 0; r < ARounds; ++r) {
    ours.push_back(AOurs());
    peer.push_back(APeer());
  }
  return {SpreadOf(ours), SpreadOf(peer)};
}

// How many times the slower median is of the faster ("3.21x"), or "not measurable" when the two
// spreads overlap, so that noise never passes for a difference.
inline std::string MedianRatioText(const TSpread &ASlow, const TSpread &AFast) {
  if (!ASlow.Valid() || !AFast.Valid() || AFast.Median <= 0) return "not run";
  if (ASlow.Low <= AFast.High) return "not measurable";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", ASlow.Median / AFast.Median);
  return text;
}

// Both sides with their spreads, and the ratio: "ours 1.234 s (...), peer 2.345 s (...): 1.90x".
inline std::string InTurnsText(const TInTurns &ATimes, const std::string &APeer) {
  const bool slower = ATimes.Ours.Median > ATimes.Peer.Median;
  return "ours " + SpreadText(ATimes.Ours) + ", " + APeer + " " + SpreadText(ATimes.Peer) + ": " +
         (slower ? "ours slower, " + MedianRatioText(ATimes.Ours, ATimes.Peer)
                 : "ours faster, " + MedianRatioText(ATimes.Peer, ATimes.Ours));
}

// What a peer spends beyond its start-ups: a batch (one run over the files, or one run per file)
// less Count start-ups. The start-up and the batch are sampled alternately, round after round, so
// that a change in the machine's load touches both alike; one sample of each would let noise pass
// for a difference (or make it negative).
struct TPeerMarginal {
  TSpread Startup, Batch;
  double Count = 1;  // start-ups the batch holds
  double Marginal() const { return Batch.Median - Count * Startup.Median; }
  // The difference stands clear of the noise only if the fastest batch still outlasts the slowest
  // start-ups it holds.
  bool Measurable() const { return Startup.Valid() && Batch.Valid() && Batch.Low - Count * Startup.High > 0; }
};

inline TPeerMarginal AlternateRounds(const std::function<double()> &AStartup, const std::function<double()> &ABatch,
                                     double ACount, int ARounds = 5) {
  std::vector<double> startup, batch;
  for (int r = 0; r < ARounds; ++r) {
    startup.push_back(AStartup());
    batch.push_back(ABatch());
  }
  TPeerMarginal m;
  m.Startup = SpreadOf(startup);
  m.Batch = SpreadOf(batch);
  m.Count = ACount;
  return m;
}

// How many times faster than the peer's marginal time AOurs is ("12.3x"), or "not measurable" when
// the peer's spread swallows its marginal time.
inline std::string RatioText(const TPeerMarginal &APeer, double AOurs) {
  if (!APeer.Measurable() || AOurs <= 0) return "not measurable";
  char text[48];
  std::snprintf(text, sizeof text, "%.1fx", APeer.Marginal() / AOurs);
  return text;
}

// "marginal 1.234 s (batch ..., start-up ...)", or why there is no marginal figure.
inline std::string MarginalText(const TPeerMarginal &APeer) {
  if (!APeer.Batch.Valid() || !APeer.Startup.Valid()) return "failed or not installed";
  char text[64];
  if (APeer.Measurable())
    std::snprintf(text, sizeof text, "marginal %.3f s", APeer.Marginal());
  else
    std::snprintf(text, sizeof text, "marginal not measurable");
  return std::string(text) + " (batch " + SpreadText(APeer.Batch) + ", start-up " + SpreadText(APeer.Startup) + ")";
}

// A command run once per file (the file name appended) beside the same command on ASmall, its
// start-up; ARounds alternating rounds. Negative figures when the program is not installed.
inline TPeerMarginal PerFilePeer(const std::string &AProgram, const std::string &ACommand,
                                 const std::filesystem::path &ASmall, const std::vector<std::filesystem::path> &AFiles,
                                 int ARounds = 3) {
  if (!HaveCommand(AProgram) || AFiles.empty()) return {};
  const std::string small = ACommand + " " + Quoted(ASmall.string());
  CommandSeconds(small);  // loads the program from disk, untimed
  return AlternateRounds([&] { return CommandSeconds(small); },
                         [&] {
                           const auto start = std::chrono::steady_clock::now();
                           // A file the peer refuses still took its time.
                           for (const auto &f : AFiles) CommandSeconds(ACommand + " " + Quoted(f.string()));
                           return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                         },
                         static_cast<double>(AFiles.size()), ARounds);
}

// LibreOffice's batch conversion of the files (to AFilter, "txt:Text" by default) beside a batch
// of ASmall alone, its start-up; ARounds alternating rounds, with a profile of its own made before
// the timing. Empty figures when soffice is not installed.
inline TPeerMarginal LibreOfficePeer(const std::filesystem::path &ASmall,
                                     const std::vector<std::filesystem::path> &AFiles,
                                     const std::string &AFilter = "txt:Text", int ARounds = 3) {
  if (!HaveCommand("soffice") || AFiles.empty()) return {};
  const std::string out = (std::filesystem::temp_directory_path() / "quorvel-bench-lo").string();
  const std::string base = "soffice -env:UserInstallation=file://" + out +
                           "/profile --headless --norestore --convert-to " + AFilter + " --outdir " +
                           Quoted(out + "/out");
  std::string all = base;
  for (const auto &f : AFiles) all.append(" ").append(Quoted(f.string()));
  const std::string small = base + " " + Quoted(ASmall.string());
  CommandSeconds(small);  // the profile is made once, untimed
  TPeerMarginal m =
      AlternateRounds([&] { return CommandSeconds(small); }, [&] { return CommandSeconds(all); }, 1, ARounds);
  std::filesystem::remove_all(out);
  return m;
}

// A reader's corpus benchmark: every corpus file below ASub with the extension AExt read first,
// then ALoad over all of them in each pass; after this side, once, APeer run per file as
// APeerCommand and LibreOffice's batch over the same files. The ratios go to the counters
// ("x_" APeer, "x_libreoffice_marginal") and to a printed line that names AFormat. The slowest
// file (each file's fastest pass, the largest of those) goes to "slowest_file_ms" and is named.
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
  std::vector<double> fastest(bytes.size(), 1e300);
  for (auto _ : state) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      ALoad(bytes[i]);
      const double one = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds += one;
      fastest[i] = std::min(fastest[i], one);
    }
    ++passes;
  }
  const double ours = seconds / static_cast<double>(passes);
  const size_t slowest = static_cast<size_t>(std::max_element(fastest.begin(), fastest.end()) - fastest.begin());
  // The peers after this side, in the same run; the first file stands for a start-up.
  const TPeerMarginal peer = PerFilePeer(APeer, APeerCommand, files.front(), files);
  const TPeerMarginal office = LibreOfficePeer(files.front(), files);
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["slowest_file_ms"] = fastest[slowest] * 1000;
  std::printf("%s corpus, slowest file: %s, %.1f ms\n", AFormat, files[slowest].filename().c_str(),
              fastest[slowest] * 1000);
  if (peer.Measurable()) state.counters["x_" + APeer] = peer.Marginal() / ours;
  if (office.Measurable()) state.counters["x_libreoffice_marginal"] = office.Marginal() / ours;
  std::printf("%s corpus, %zu files: this reader %.4f s; %s per file: %s: %s; LibreOffice batch: %s: %s\n", AFormat,
              files.size(), ours, APeer.c_str(), MarginalText(peer).c_str(), RatioText(peer, ours).c_str(),
              MarginalText(office).c_str(), RatioText(office, ours).c_str());
}

}  // namespace kdn::bench
