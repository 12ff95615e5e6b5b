#pragma once
// Memory measures for the budget's tests. A load, save or painting runs in a child process, where
// it takes its memory afresh (in the test's own process it would take again what an earlier step
// freed, without growing), and the child's resident bytes at their highest over the whole of it
// (the budget's own measure) come back with its exit code. The highest is the kernel's high-water
// mark, reset where the measure starts, so a copy taken and freed in the middle counts too.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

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

struct TChildOutcome {
  // The work's result, or 99 when it raised, or 100 plus the signal that ended the child.
  int Code = 99;
  // The highest growth of the child's resident bytes over the work; -1 when the child sent none.
  int64_t Peak = -1;
};

// Runs AWork in a child process and measures it.
inline TChildOutcome InChildMeasured(const std::function<int(TPeakMeasure &)> &AWork) {
  TChildOutcome out;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return out;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    TPeakMeasure measure;
    measure.Start();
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
  if (pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    if (::read(pipeEnds[0], &out.Peak, sizeof out.Peak) != sizeof out.Peak) out.Peak = -1;
  }
  ::close(pipeEnds[0]);
  return out;
}

// Runs AWork in a child process: its result, or as InChildMeasured says.
inline int InChild(const std::function<int()> &AWork) {
  return InChildMeasured([&](TPeakMeasure &) { return AWork(); }).Code;
}

}  // namespace kdn::test
