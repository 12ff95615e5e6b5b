#pragma once
// Memory measures for the budget's tests. A load, save or painting runs in a child process, where
// it takes its memory afresh (in the test's own process it would take again what an earlier step
// freed, without growing), and the growth of the child's anonymous memory (what the code under
// test allocates: its heap and mapped chunks) at its highest over the whole of it comes back with
// its exit code. Pages of files (the test program's own code, some 170 MB under the sanitizers,
// and the fonts, faulted in as they are first used) are not counted: how many of them a child
// holds moves by megabytes with the machine's load and what other processes have read. The highest
// is the larger of two figures, each at most the true one: the anonymous bytes sampled every
// millisecond, and the kernel's high-water mark of all resident bytes (reset where the measure
// starts, so that a copy taken and freed between two samples counts too) less the most file pages
// seen. A child given a limit ends itself once it grows past it (a load the budget does not hold
// would otherwise grow until the machine stops it): the same verdict in every build, within
// moments.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kdn::test {

// The process's resident bytes now, and those of them that are pages of files or shared memory.
struct TResident {
  int64_t All = 0, Shared = 0;
  int64_t Anonymous() const { return All - Shared; }
};

// Read without taking memory: the sampler reads it every millisecond, and a buffer taken and freed
// each time would be the growth it measures (the sanitizers' allocator keeps freed blocks aside).
inline TResident Resident() {
  TResident out;
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return out;
  text[got] = '\0';
  long long size = 0, resident = 0, shared = 0;
  if (std::sscanf(text, "%lld %lld %lld", &size, &resident, &shared) != 3) return out;
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  out.All = static_cast<int64_t>(resident) * page;
  out.Shared = static_cast<int64_t>(shared) * page;
  return out;
}

inline int64_t ResidentBytes() {
  return Resident().All;
}

// The process's highest resident bytes since the last ResetPeak (or its start).
inline int64_t PeakBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

inline void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Where a child's measure starts: at the child's start unless the work calls Start later (after
// its own set-up, which then does not count).
class TPeakMeasure {
 public:
  void Start() {
    std::lock_guard<std::mutex> hold(FLock);
    ResetPeak();
    const TResident now = Resident();
    FStart = FMostAnonymous = now.Anonymous();
    FMostShared = now.Shared;
    FStartAll = now.All;
  }
  // Looks at the process now (the child's sampler does, every millisecond).
  void Sample() {
    const TResident now = Resident();
    std::lock_guard<std::mutex> hold(FLock);
    FMostAnonymous = std::max(FMostAnonymous, now.Anonymous());
    FMostShared = std::max(FMostShared, now.Shared);
  }
  // The highest growth of the anonymous bytes since Start.
  int64_t Growth() {
    Sample();
    const int64_t peak = PeakBytes();
    std::lock_guard<std::mutex> hold(FLock);
    return std::max(FMostAnonymous, peak - FMostShared) - FStart;
  }
  // The highest growth of all resident bytes since Start, pages of files included: the library's
  // own budget counts them (a test that sets a budget from what a load took asks this).
  int64_t GrowthAll() {
    const int64_t peak = PeakBytes();
    std::lock_guard<std::mutex> hold(FLock);
    return peak - FStartAll;
  }
  // The growth of the anonymous bytes now.
  int64_t Now() {
    const int64_t now = Resident().Anonymous();
    std::lock_guard<std::mutex> hold(FLock);
    return now - FStart;
  }

 private:
  std::mutex FLock;
  int64_t FStart = 0, FMostAnonymous = 0, FMostShared = 0, FStartAll = 0;
};

// The font system's start (its configuration, and the program's cache of its answers) takes some
// 30 MB the first time a process lays out text, and whether the program's cache on disk holds the
// answers (it is shared by every build of the program and rewritten by each) decides how much of
// that a child takes. A test that measures children gives its process a private cache, empty, and
// starts the fonts in the process itself before its children (AWarm: a conversion of a small
// document): each child then finds them started and takes the same, whatever the cache on disk.
inline void StartFontsBeforeChildren(const std::function<void()> &AWarm) {
  static bool started = false;
  if (started) return;
  started = true;
  std::string folder = (std::filesystem::temp_directory_path() / "quorvel-budget-fonts-XXXXXX").string();
  if (::mkdtemp(folder.data()) != nullptr) {
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    static const std::string made = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
  }
  AWarm();
}

// The code of a child that grew past its limit.
constexpr int kChildRunaway = 97;
// A limit for children whose budget is a few dozen megabytes: one grown past it has run away.
constexpr int64_t kRunawayLimit = int64_t{1} << 30;

struct TChildOutcome {
  // The work's result, or 99 when it raised, or 100 plus the signal that ended the child, or
  // kChildRunaway.
  int Code = 99;
  // The highest growth of the child's resident bytes over the work; -1 when the child sent none.
  int64_t Peak = -1;
  // The highest growth of all its resident bytes (TPeakMeasure::GrowthAll); -1 as Peak.
  int64_t PeakAll = -1;
};

// A child started and not yet waited for.
struct TChildRunning {
  pid_t Pid = -1;
  int Pipe = -1;
};

// Starts AWork in a child process, measured; a child that grows by more than ALimit bytes (0: no
// limit) ends at once with kChildRunaway, its peak sent as it stood.
inline TChildRunning StartChildMeasured(const std::function<int(TPeakMeasure &)> &AWork, int64_t ALimit = 0) {
  TChildRunning running;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return running;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    TPeakMeasure measure;
    measure.Start();
    std::thread([&measure, ALimit, end = pipeEnds[1]] {
      const timespec pause{0, 1'000'000};
      for (;;) {
        measure.Sample();
        if (ALimit > 0) {
          const int64_t grown = measure.Now();
          if (grown > ALimit) {
            if (::write(end, &grown, sizeof grown) != sizeof grown) ::_exit(98);
            ::_exit(kChildRunaway);
          }
        }
        ::nanosleep(&pause, nullptr);
      }
    }).detach();
    int code = 99;
    try {
      code = AWork(measure);
    } catch (...) {
    }
    const int64_t peaks[2] = {measure.Growth(), measure.GrowthAll()};
    if (::write(pipeEnds[1], peaks, sizeof peaks) != sizeof peaks) code = 98;
    ::_exit(code);
  }
  ::close(pipeEnds[1]);
  if (pid < 0) {
    ::close(pipeEnds[0]);
    return running;
  }
  running.Pid = pid;
  running.Pipe = pipeEnds[0];
  return running;
}

// Waits for a started child: its outcome.
inline TChildOutcome FinishChild(const TChildRunning &AChild) {
  TChildOutcome out;
  if (AChild.Pid > 0) {
    int status = 0;
    ::waitpid(AChild.Pid, &status, 0);
    out.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    if (::read(AChild.Pipe, &out.Peak, sizeof out.Peak) != sizeof out.Peak) out.Peak = -1;
    if (::read(AChild.Pipe, &out.PeakAll, sizeof out.PeakAll) != sizeof out.PeakAll) out.PeakAll = -1;
  }
  if (AChild.Pipe >= 0) ::close(AChild.Pipe);
  return out;
}

// Runs AWork in a child process and measures it (as StartChildMeasured).
inline TChildOutcome InChildMeasured(const std::function<int(TPeakMeasure &)> &AWork, int64_t ALimit = 0) {
  return FinishChild(StartChildMeasured(AWork, ALimit));
}

// Runs AWork in a child process: its result, or as InChildMeasured says.
inline int InChild(const std::function<int()> &AWork) {
  return InChildMeasured([&](TPeakMeasure &) { return AWork(); }).Code;
}

}  // namespace kdn::test
