#pragma once
// The platform timer of this library on Linux. There is no message loop and no hidden thread:
// time passes only when the application (or a test) advances it, and OnTimer fires on the
// caller's thread once for every interval that elapsed.
#include <memory>

#include "foundation/KDNFramework.h"

namespace kdn {

class TKDNTimerLinux : public TKDNTimer {
 public:
  TKDNTimerLinux();
  ~TKDNTimerLinux() override;

  Integer GetTag() const override { return FTag; }
  void SetTag(Integer AValue) override { FTag = AValue; }
  Integer GetTimeout() const override { return FTimeout; }
  // Starts a new interval; 0 or less stops the timer.
  void SetTimeout(Integer AValue) override;

  // Lets AMilliseconds pass for this timer. OnTimer may free the timer; nothing touches it after.
  void Advance(Integer AMilliseconds);
  // Lets AMilliseconds pass for every live timer, oldest first.
  static void AdvanceAll(Integer AMilliseconds);
  // Milliseconds into the current interval.
  Integer Elapsed() const { return FElapsed; }

 private:
  Integer FTag = 0;
  Integer FTimeout = 1000;  // the platform's default interval
  Integer FElapsed = 0;
  std::shared_ptr<bool> FAlive;
};

}  // namespace kdn
