// The program's cache of font lookups as it grows: `quorvel convert` of the one-page sample to PDF
// with a cache that holds only the sample's lookups, and with a cache grown first by converting 80
// outside files to PDF (the corpus's, of every format; generated RTF files that name families of
// their own and characters only fallback faces have, where there is no corpus), as the files a
// user converts over months grow it. Both caches hold the sample's lookups (a call first), so that
// neither call starts fontconfig. The work of a call is weighed as every growth benchmark weighs
// it (WorkCount.h); printed: both and the ratio of the grown cache's to the fresh one's, which
// stays near 1 when a call reads only what it needs (limit 1.1).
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

#include "../WorkCount.h"
#include "TestSupport.h"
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

void BM_OnePageWithFreshAndGrownFontCache(benchmark::State &state) {
  const int files = static_cast<int>(state.range(0));
  const fs::path work = fs::temp_directory_path() / "quorvel-bench-font-cache-growth";
  const fs::path fresh = work / "fresh", grown = work / "grown", out = work / "out";
  fs::remove_all(work);
  fs::create_directories(out);
  const std::string sample = (fs::path(QUORVEL_SOURCE_DIR) / "Tools/samples/sample.docx").string();
  const std::vector<std::string> convert = {"convert", sample, (out / "sample.pdf").string()};
  // Outside files first, each format in turn (a damaged one the program refuses is passed over);
  // generated ones where the corpus has too few.
  std::vector<std::vector<fs::path>> kinds;
  for (const char *ext : {".docx", ".odt", ".rtf", ".html", ".doc"}) kinds.push_back(kdn::test::CorpusFiles("", {ext}));
  int converted = 0, outside = 0;
  for (size_t i = 0; converted < files; ++i) {
    bool any = false;
    for (const auto &kind : kinds) {
      if (i >= kind.size() || converted >= files) continue;
      any = true;
      if (Run(grown, {"convert", kind[i].string(), (out / "outside.pdf").string()}) >= 0) ++converted, ++outside;
    }
    if (!any) break;
  }
  for (int i = 0; converted < files; ++i, ++converted) {
    const fs::path rtf = work / ("named-" + std::to_string(i) + ".rtf");
    // Forty families a file and four hundred characters of the unified ideographs a file.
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
  kdn::bench::TWorkCounter counter;
  bool failed = false;
  for (auto _ : state) {
    const auto a = counter.Measure([&] { failed |= Run(fresh, convert) < 0; });
    const auto b = counter.Measure([&] { failed |= Run(grown, convert) < 0; });
    if (failed) {
      state.SkipWithError("the program failed on the sample");
      break;
    }
    std::printf("font cache of %ju bytes, and of %ju grown by %d conversions (%d of outside files):\n", freshBytes,
                grownBytes, files, outside);
    counter.Report(state, "the one-page sample to PDF, fresh and grown cache", a, b, 1.1);
  }
  unsetenv("XDG_CACHE_HOME");
  fs::remove_all(work);
}

// A call that adds one font name (in its four styles) to the cache: the one-page file naming a
// family no call named before, converted with a small cache (the sample's lookups) and with one of
// some 12 MB (the same, grown by synthetic families written straight into it, valid for this
// machine's fonts). Both calls start fontconfig for the new name. Printed: the work of both and
// their ratio, which stays near 1 when a call's cost follows what it adds, not what the file holds
// (limit 1.1).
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
  int file = 0;
  const auto largeSize = [&] { return fs::file_size(cache); };
  kdn::bench::TWorkCounter counter;
  // Each call names a family no call named before.
  const auto adding = [&](const fs::path &AFolder) {
    const fs::path rtf = work / ("adding-" + std::to_string(file) + ".rtf");
    WriteNamingFile(rtf, 100000 + file++, 1, U'A', 0);
    Run(AFolder, {"convert", rtf.string(), (out / "adding.pdf").string()});
  };
  for (auto _ : state) {
    const auto a = counter.Measure([&] { adding(small); });
    const auto b = counter.Measure([&] { adding(large); });
    std::printf("adding one name to a cache of %zu bytes, and of %zu (%ju after):\n", bytes.size(), grown.size(),
                static_cast<uintmax_t>(largeSize()));
    counter.Report(state, "one new family, small and large cache", a, b, 1.1);
  }
  unsetenv("XDG_CACHE_HOME");
  // Added to, not written anew: a cache the calls did not take would be replaced by a small one.
  if (largeSize() < grown.size()) state.SkipWithError("the large cache was not used");
  fs::remove_all(work);
}

// The growth checks' caches (Bench/growth_checks.py): the cache in AFolder (made by a call) written
// whole again with AFamilies synthetic families added, so that every answer stands in the sorted
// sections, found by halving (a cache of the sample's answers alone with none added).
int GrowCache(const fs::path &AFolder, int AFamilies) {
  fs::path cache;
  for (const auto &e : fs::directory_iterator(AFolder / "quorvel")) cache = e.path();
  std::ifstream in(cache, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  kdn::TKDNFontAnswersFile data;
  if (cache.empty() || !kdn::KDNFontCacheDecode(bytes.data(), bytes.size(), data)) {
    std::fprintf(stderr, "no font cache to grow in %s\n", AFolder.c_str());
    return 1;
  }
  for (int i = 0; i < AFamilies; ++i) {
    const std::string family = "Synthetic Family " + std::to_string(i);
    data.Families[{family, static_cast<uint8_t>(i % 4)}] = {true, "/usr/share/fonts/synthetic/" + family + ".ttf", 0,
                                                            family};
  }
  std::ofstream(cache, std::ios::binary | std::ios::trunc) << kdn::KDNFontCacheEncode(data);
  return 0;
}

}  // namespace

BENCHMARK(BM_OnePageWithFreshAndGrownFontCache)->Arg(80)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// 100,000 families: some 12 MB.
BENCHMARK(BM_AddingOneNameToASmallAndALargeFontCache)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--grow-cache") return GrowCache(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
