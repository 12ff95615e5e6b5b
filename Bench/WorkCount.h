#pragma once
// The one way the growth benchmarks weigh a piece of work, so that a return to quadratic shows on
// a busy machine, where milliseconds swing several times over: the instructions the processor
// retires for it in user space (counted by the kernel, programs the work starts and waits for
// included), which the machine's load does not change. Where the system counts none (a virtual
// machine without counters, a restrictive perf_event_paranoid), the processor time of the least of
// several runs, with the spread of the runs printed beside it. Each benchmark prints its ratio, the
// limit that ratio must keep, and whether it keeps it; one over its limit is reported as an error.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace kdn::bench {

// One weighing: the least of the runs, and the largest run over the least (1 for a single run).
struct TWork {
  double Least = 0;
  double Spread = 1;
};

class TWorkCounter {
 public:
  TWorkCounter() {
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.inherit = 1;  // the programs the work starts count too
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    FFd = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    // A counter that opens but counts nothing (some virtual machines) is no counter.
    if (FFd >= 0 && Count([] {}) <= 0) {
      ::close(FFd);
      FFd = -1;
    }
  }
  ~TWorkCounter() {
    if (FFd >= 0) ::close(FFd);
  }
  TWorkCounter(const TWorkCounter &) = delete;
  TWorkCounter &operator=(const TWorkCounter &) = delete;

  bool CountsInstructions() const { return FFd >= 0; }
  const char *Unit() const { return FFd >= 0 ? "instructions" : "s of processor time"; }

  // AWork run ARuns times (at least once).
  template <class F>
  TWork Measure(F AWork, int ARuns = 5) {
    TWork w;
    double most = 0;
    for (int i = 0; i < std::max(ARuns, 1); ++i) {
      const double v = Count(AWork);
      w.Least = i == 0 ? v : std::min(w.Least, v);
      most = std::max(most, v);
    }
    w.Spread = w.Least > 0 ? most / w.Least : 1;
    return w;
  }

  // Prints "AWhat: A and B UNIT, ratio R (spread ...), limit L: kept|OVER THE LIMIT" and reports a
  // ratio over its limit as the benchmark's error; the ratio is B over A. AUnit names what A and B
  // are where they are not this counter's unit (ratios of two weighings).
  double Report(benchmark::State &AState, const std::string &AWhat, const TWork &A, const TWork &B, double ALimit,
                const char *AUnit = nullptr) const {
    const double ratio = A.Least > 0 ? B.Least / A.Least : 0;
    const bool kept = ratio <= ALimit;
    std::printf("%s: %.4g and %.4g %s, ratio %.3f (runs spread %.2fx and %.2fx), limit %.2f: %s\n", AWhat.c_str(),
                A.Least, B.Least, AUnit ? AUnit : Unit(), ratio, A.Spread, B.Spread, ALimit,
                kept ? "kept" : "OVER THE LIMIT");
    std::fflush(stdout);
    AState.counters["ratio"] = ratio;
    AState.counters["limit"] = ALimit;
    if (!kept) AState.SkipWithError((AWhat + ": the ratio is over its limit").c_str());
    return ratio;
  }

 private:
  int FFd = -1;

  template <class F>
  double Count(F AWork) {
    if (FFd >= 0) {
      ::ioctl(FFd, PERF_EVENT_IOC_RESET, 0);
      ::ioctl(FFd, PERF_EVENT_IOC_ENABLE, 0);
      AWork();
      ::ioctl(FFd, PERF_EVENT_IOC_DISABLE, 0);
      uint64_t n = 0;
      if (::read(FFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return 0;
      return static_cast<double>(n);
    }
    const double before = ProcessorSeconds();
    AWork();
    return ProcessorSeconds() - before;
  }
  // This process's processor time and that of the programs it waited for.
  static double ProcessorSeconds() {
    timespec self{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    return static_cast<double>(self.tv_sec) + static_cast<double>(self.tv_nsec) / 1e9 +
           static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
           static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
  }
};

}  // namespace kdn::bench
