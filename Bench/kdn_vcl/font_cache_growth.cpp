// The program's cache of font lookups as it grows: `quorvel convert` of the one-page sample to PDF,
// timed (processor time of the call) with a cache that holds only the sample's lookups, and with a
// cache grown first by many generated RTF files, each naming families no other names and
// characters that only fallback faces have, as the files a user converts over months do. Both
// caches hold the sample's lookups (an untimed call first), so that neither call starts
// fontconfig. The calls alternate over several rounds; printed: both medians and the ratio of the
// grown cache's median to the fresh one's, which stays near 1 when a call reads only what it needs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/KDNFontCache.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Runs the program with XDG_CACHE_HOME at ACache, output discarded; its processor time in seconds,
// or -1 when it failed.
double Run(const fs::path &ACache, const std::vector<std::string> &AArgs) {
  setenv("XDG_CACHE_HOME", ACache.c_str(), 1);
  std::vector<std::string> args = {QUORVEL_PROGRAM};
  args.insert(args.end(), AArgs.begin(), AArgs.end());
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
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
  if (started != 0 || wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// An RTF file of a page that names AFamilies families of its own, bold and italic too, and
// characters from AFirst on that the body face lacks.
void WriteNamingFile(const fs::path &APath, int AFile, int AFamilies, char32_t AFirst, int AChars) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}";
  for (int f = 1; f <= AFamilies; ++f)
    rtf += "{\\f" + std::to_string(f) + " Named Family " + std::to_string(AFile) + "-" + std::to_string(f) + ";}";
  rtf += "}\n";
  for (int f = 1; f <= AFamilies; ++f)
    rtf += "\\pard\\f" + std::to_string(f) + " plain \\b bold\\b0  \\i italic\\i0  \\b\\i both\\b0\\i0\\par\n";
  rtf += "\\pard\\f0 ";
  for (int c = 0; c < AChars; ++c) rtf += "\\u" + std::to_string(static_cast<int>(AFirst) + c) + "?";
  rtf += "\\par}\n";
  std::ofstream(APath, std::ios::binary) << rtf;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

void BM_OnePageWithFreshAndGrownFontCache(benchmark::State &state) {
  const int files = static_cast<int>(state.range(0));
  const fs::path work = fs::temp_directory_path() / "quorvel-bench-font-cache-growth";
  const fs::path fresh = work / "fresh", grown = work / "grown", out = work / "out";
  fs::remove_all(work);
  fs::create_directories(out);
  const std::string sample = (fs::path(QUORVEL_SOURCE_DIR) / "Tools/samples/sample.docx").string();
  const std::vector<std::string> convert = {"convert", sample, (out / "sample.pdf").string()};
  // Forty families a file and four hundred characters of the unified ideographs a file.
  for (int i = 0; i < files; ++i) {
    const fs::path rtf = work / ("named-" + std::to_string(i) + ".rtf");
    WriteNamingFile(rtf, i, 40, U'\u4E00' + static_cast<char32_t>(400 * i), 400);
    if (Run(grown, {"convert", rtf.string(), (out / "named.pdf").string()}) < 0) {
      state.SkipWithError("the program failed on a generated file");
      return;
    }
  }
  if (Run(fresh, convert) < 0 || Run(grown, convert) < 0) {
    state.SkipWithError("the program failed on the sample");
    return;
  }
  uintmax_t freshBytes = 0, grownBytes = 0;
  for (const auto &e : fs::directory_iterator(fresh / "quorvel")) freshBytes += e.file_size();
  for (const auto &e : fs::directory_iterator(grown / "quorvel")) grownBytes += e.file_size();
  std::vector<double> a, b;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      a.push_back(Run(fresh, convert));
      b.push_back(Run(grown, convert));
    }
  }
  unsetenv("XDG_CACHE_HOME");
  const double ma = Median(a), mb = Median(b);
  state.counters["fresh_ms"] = 1000 * ma;
  state.counters["grown_ms"] = 1000 * mb;
  state.counters["ratio"] = ma > 0 ? mb / ma : 0;
  std::printf("font cache of %ju bytes: %.1f ms a call; grown by %d files to %ju bytes: %.1f ms; ratio %.2f\n",
              freshBytes, 1000 * ma, files, grownBytes, 1000 * mb, ma > 0 ? mb / ma : 0);
  fs::remove_all(work);
}

// A call that adds one font name (in its four styles) to the cache: the one-page file naming a
// family no call named before, converted with a small cache (the sample's lookups) and with one of
// some 12 MB (the same, grown by synthetic families written straight into it, valid for this
// machine's fonts). Both calls start fontconfig for the new name. Printed: both medians and their
// ratio, which stays near 1 when a call's cost follows what it adds, not what the file holds.
void BM_AddingOneNameToASmallAndALargeFontCache(benchmark::State &state) {
  const fs::path work = fs::temp_directory_path() / "quorvel-bench-font-cache-adding";
  const fs::path small = work / "small", large = work / "large", out = work / "out";
  fs::remove_all(work);
  fs::create_directories(out);
  const std::string sample = (fs::path(QUORVEL_SOURCE_DIR) / "Tools/samples/sample.docx").string();
  // Each cache records its own folder among what its answers depend on: both are made by a call.
  if (Run(small, {"convert", sample, (out / "sample.pdf").string()}) < 0 ||
      Run(large, {"convert", sample, (out / "sample.pdf").string()}) < 0) {
    state.SkipWithError("the program failed on the sample");
    return;
  }
  fs::path cache;
  for (const auto &e : fs::directory_iterator(large / "quorvel")) cache = e.path();
  std::ifstream in(cache, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  kdn::TKDNFontAnswersFile data;
  if (!kdn::KDNFontCacheDecode(bytes.data(), bytes.size(), data)) {
    state.SkipWithError("the sample's cache does not read");
    return;
  }
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
    const std::string family = "Synthetic Family " + std::to_string(i);
    data.Families[{family, static_cast<uint8_t>(i % 4)}] = {true, "/usr/share/fonts/synthetic/" + family + ".ttf", 0,
                                                            family};
  }
  const std::string grown = kdn::KDNFontCacheEncode(data);
  std::ofstream(cache, std::ios::binary | std::ios::trunc) << grown;
  std::vector<double> a, b;
  int file = 0;
  const auto largeSize = [&] { return fs::file_size(cache); };
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      for (auto [folder, times] : {std::pair{small, &a}, std::pair{large, &b}}) {
        const fs::path rtf = work / ("adding-" + std::to_string(file) + ".rtf");
        WriteNamingFile(rtf, 100000 + file++, 1, U'A', 0);
        times->push_back(Run(folder, {"convert", rtf.string(), (out / "adding.pdf").string()}));
      }
    }
  }
  unsetenv("XDG_CACHE_HOME");
  // Added to, not written anew: a cache the calls did not take would be replaced by a small one.
  if (largeSize() < grown.size()) state.SkipWithError("the large cache was not used");
  const double ma = Median(a), mb = Median(b);
  state.counters["small_ms"] = 1000 * ma;
  state.counters["large_ms"] = 1000 * mb;
  state.counters["ratio"] = ma > 0 ? mb / ma : 0;
  std::printf("adding one name: cache of %zu bytes %.1f ms a call; of %zu bytes (%ju after) %.1f ms; ratio %.2f\n",
              bytes.size(), 1000 * ma, grown.size(), static_cast<uintmax_t>(largeSize()), 1000 * mb,
              ma > 0 ? mb / ma : 0);
  fs::remove_all(work);
}

}  // namespace

BENCHMARK(BM_OnePageWithFreshAndGrownFontCache)->Arg(80)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// 100,000 families: some 12 MB.
BENCHMARK(BM_AddingOneNameToASmallAndALargeFontCache)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
