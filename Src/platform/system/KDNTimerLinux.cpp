#include "system/KDNTimerLinux.h"

#include <algorithm>
#include <vector>

namespace kdn {

namespace {
// Live timers in creation order. Single-threaded, like every timer of the library.
std::vector<TKDNTimerLinux *> &LiveTimers() {
  static std::vector<TKDNTimerLinux *> timers;
  return timers;
}
}  // namespace

TKDNTimerLinux::TKDNTimerLinux() : FAlive(std::make_shared<bool>(true)) {
  LiveTimers().push_back(this);
}

TKDNTimerLinux::~TKDNTimerLinux() {
  *FAlive = false;
  auto &timers = LiveTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TKDNTimerLinux::SetTimeout(Integer AValue) {
  FTimeout = AValue;
  FElapsed = 0;
}

void TKDNTimerLinux::Advance(Integer AMilliseconds) {
  if (AMilliseconds <= 0) return;
  std::shared_ptr<bool> alive = FAlive;
  Int64 left = AMilliseconds;
  while (*alive && FTimeout > 0 && FElapsed + left >= FTimeout) {
    left -= FTimeout - FElapsed;
    FElapsed = 0;
    if (OnTimer) {
      TNotifyEvent handler = OnTimer;  // the handler may replace or free it
      handler(this);
    }
  }
  if (*alive && FTimeout > 0) FElapsed += static_cast<Integer>(left);
}

void TKDNTimerLinux::AdvanceAll(Integer AMilliseconds) {
  // Timers made or freed by a handler during this call are respected: only timers alive at the
  // start and still alive when their turn comes are advanced.
  std::vector<std::shared_ptr<bool>> alive;
  std::vector<TKDNTimerLinux *> timers = LiveTimers();
  alive.reserve(timers.size());
  for (auto *t : timers) alive.push_back(t->FAlive);
  for (size_t i = 0; i < timers.size(); ++i)
    if (*alive[i]) timers[i]->Advance(AMilliseconds);
}

}  // namespace kdn
