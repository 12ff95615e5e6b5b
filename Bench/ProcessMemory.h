#pragma once
// The process's resident memory, for the benchmarks that report what a load holds at its peak:
// read from /proc/self/status, and the peak set back to the present size before a load.
#include <fstream>
#include <sstream>
#include <string>

namespace kdn::bench {

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unknown.
inline double StatusKB(const std::string &AKey) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(AKey + ":", 0) == 0) {
      std::istringstream in(line.substr(AKey.size() + 1));
      double kb = 0;
      in >> kb;
      return kb;
    }
  return 0;
}

// Sets the process's peak resident size back to its present size; false where it cannot.
inline bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace kdn::bench
