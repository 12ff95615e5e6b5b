#pragma once
// Memory measures for the budget's tests. A load, save or painting runs in a child process, where
// it takes its memory afresh (in the test's own process it would take again what an earlier step
// freed, without growing), and the child's resident bytes at their highest over the whole of it
// (the budget's own measure) come back with its exit code. The highest is the kernel's high-water
// mark, reset where the measure starts, so a copy taken and freed in the middle counts too.
// A child given a limit ends itself once it grows past it (a load the budget does not hold would
// otherwise grow until the machine stops it): the same verdict in every build, within moments.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace kdn::test {

// The process's resident bytes now.
inline int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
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
    ResetPeak();
    FStart = ResidentBytes();
  }
  // The highest growth since Start.
  int64_t Growth() const { return PeakBytes() - FStart; }

 private:
  int64_t FStart = 0;
};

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
    if (ALimit > 0) {
      const int64_t start = ResidentBytes();
      std::thread([ALimit, start, end = pipeEnds[1]] {
        const timespec pause{0, 2'000'000};
        for (;;) {
          const int64_t grown = ResidentBytes() - start;
          if (grown > ALimit) {
            if (::write(end, &grown, sizeof grown) != sizeof grown) ::_exit(98);
            ::_exit(kChildRunaway);
          }
          ::nanosleep(&pause, nullptr);
        }
      }).detach();
    }
    int code = 99;
    try {
      code = AWork(measure);
    } catch (...) {
    }
    const int64_t peak = measure.Growth();
    if (::write(pipeEnds[1], &peak, sizeof peak) != sizeof peak) code = 98;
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
