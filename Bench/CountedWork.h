#pragma once
// The growth checks (Bench/growth_checks.py, run by CI) count one piece of work exactly: the
// instructions callgrind counts for it, which neither the machine's load nor its counters change.
// A growth benchmark program started as "PROGRAM --counted CASE SIZE" prepares the work of CASE at
// SIZE and runs it once with callgrind collecting (run under
// "valgrind --tool=callgrind --collect-atstart=no"), so that only the work is counted, not the
// program's start or the making of its input.
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace kdn::bench {

// The work of a case at a size, made ready; run once when counted.
using TPrepared = std::function<void()>;
using TCountedCases = std::map<std::string, std::function<TPrepared(int64_t)>>;
// Cases whose work is made ready from a file (one a generator wrote, Bench/growth_files.py).
using TCountedFileCases = std::map<std::string, std::function<TPrepared(const std::string &)>>;

// The program's answer when started as "--counted CASE SIZE" (0 done, 2 a case it does not have),
// or -1 when it was started otherwise.
inline int RunCounted(int argc, char **argv, const TCountedCases &ACases) {
  if (argc != 4 || std::strcmp(argv[1], "--counted") != 0) return -1;
  const auto it = ACases.find(argv[2]);
  if (it == ACases.end()) {
    std::fprintf(stderr, "%s: no case %s to count\n", argv[0], argv[2]);
    return 2;
  }
  const TPrepared work = it->second(std::atoll(argv[3]));
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  work();
  CALLGRIND_TOGGLE_COLLECT;
  return 0;
}

// As RunCounted, for "--counted CASE FILE".
inline int RunCountedOn(int argc, char **argv, const TCountedFileCases &ACases) {
  if (argc != 4 || std::strcmp(argv[1], "--counted") != 0) return -1;
  const auto it = ACases.find(argv[2]);
  if (it == ACases.end()) {
    std::fprintf(stderr, "%s: no case %s to count\n", argv[0], argv[2]);
    return 2;
  }
  const TPrepared work = it->second(argv[3]);
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  work();
  CALLGRIND_TOGGLE_COLLECT;
  return 0;
}

}  // namespace kdn::bench
