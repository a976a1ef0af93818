// Waiting for conditions, and driving the event loop and its clock. An exception that escapes a
// handler comes out of these calls.

#pragma once

#include <functional>

/// Seconds of real time after which a wait gives up. Only a failing test ever waits that long.
inline constexpr double kPatience = 60;

/// Runs the event loop until `done`, which may also look at things outside the process. False if
/// the time runs out.
[[nodiscard]] bool runUntil(const std::function<bool()>& done, double seconds = kPatience);

/// The same without running the loop.
[[nodiscard]] bool waitUntil(const std::function<bool()>& done, double seconds = kPatience);

/// Runs the event loop until a turn finds nothing to do. Never sleeps.
void runPending();

/// Stops the runtime's clock for a scope, so that time passes only when the test says so.
class DrivenClock {
 public:
  DrivenClock();
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;
  /// Sets the clock back to the machine's.
  ~DrivenClock();

  /// Runs what is pending, moves the clock in one step, and runs what that has made due.
  void advance(double seconds);
};
