/*
 * Builds each wait on one polling loop, repeatUntil(), which differs only in what it does between
 * two looks at the condition: turn the event loop, sleep or nothing.
 */
#include "support/Loop.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/Time.h"
#include "platform/Kel/EventLoop.h"

namespace {

constexpr int kPollMicroseconds = 2000;

// Looks at `done` before the clock, so a condition that already holds succeeds even with 0
// seconds.
bool repeatUntil(const std::function<bool()>& done, double seconds, void (*step)()) {
  const double deadline = Dravo::monotonicTime() + seconds;
  while (!done()) {
    if (Dravo::monotonicTime() > deadline) return false;
    step();
  }
  return true;
}

}  // namespace

bool runUntil(const std::function<bool()>& done, double seconds) {
  return repeatUntil(done, seconds, [] { Kel::eventLoop().runOnce(kPollMicroseconds * 1e-6); });
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
  return repeatUntil(done, seconds, [] { ::usleep(kPollMicroseconds); });
}

void runPending() {
  // The condition itself turns the loop, hence the empty step. Handlers that keep making work run
  // into kPatience and fail the test.
  const auto idle = [] { return !Kel::eventLoop().runOnce(0); };
  EXPECT_TRUE(repeatUntil(idle, kPatience, [] {})) << "the event loop never comes to rest";
}

DrivenClock::DrivenClock() { Kel::System::clockStoppedIs(true); }

DrivenClock::~DrivenClock() {
  Kel::System::clockStoppedIs(false);
  Kel::System::doSetCurrentTime(Dravo::monotonicTime());
}

void DrivenClock::advance(double seconds) {
  runPending();
  Kel::System::doSetCurrentTime(Kel::System::currentTime() + seconds);
  runPending();
}
