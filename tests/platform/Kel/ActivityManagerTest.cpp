/*
 * Exercises the clock, the named activities, the loop's measurements and the end of a run. They
 * share Alarm, a notifiee of the clock that counts its rings and runs an action, so that a test
 * can see when and in which order activities were delivered. Time is moved by hand with a
 * DrivenClock or passes while the loop turns.
 */
#include "platform/Kel/ActivityManager.h"

#include <unistd.h>

#include <functional>

#include <gmock/gmock.h>

#include "runtime/Exception.h"
#include "support/ChildProcess.h"
#include "support/Loop.h"

namespace Kel {
namespace {

struct Alarm : Clock::NotifieeConst {
  explicit Alarm(std::function<void()> action = [] {}) : action(std::move(action)) {
    notifierIs(activityManager()->clock());
    isRegisteredNotifieeIs(true);
  }
  void inSeconds(double delay) { timeMinIs(System::currentTime() + delay); }
  // The ring is counted before the action runs, so an action that throws or sets the alarm again
  // has been counted already.
  void onTime() override { ++rings, action(); }

  std::function<void()> action;
  int rings = 0;
};

TEST(Clock, TellsEachNotifieeOnceOfItsOwnTime) {
  DrivenClock clock;
  Alarm early, late, unbound;
  // The alarm refers to itself in its own initialiser, which is fine because the action runs only
  // later.
  Alarm repeating([&] { repeating.inSeconds(1); });
  early.inSeconds(1);
  late.inSeconds(3);
  repeating.inSeconds(1);
  unbound.inSeconds(1);
  // It keeps its time but has no clock, so it stays silent until it is attached again below.
  unbound.notifierIs(nullptr);

  clock.advance(1);
  clock.advance(1);
  EXPECT_EQ(early.rings, 1);
  // Ringing sets the time back to the end of time. An alarm rings again only if it is set again,
  // as the repeating one does at seconds 1 and 2.
  EXPECT_EQ(early.timeMin(), kEndOfTime);
  EXPECT_EQ(repeating.rings, 2);
  EXPECT_EQ(late.rings + unbound.rings, 0);

  unbound.notifierIs(activityManager()->clock());
  // Two of the three seconds have passed, so the alarm is called off before it is due.
  late.timeMinIs(kEndOfTime);
  clock.advance(1e9);
  EXPECT_EQ(unbound.rings, 1);
  EXPECT_EQ(late.rings, 0);
}

TEST(ActivityManager, NamedActivitiesDeliverByPriority) {
  std::string order;
  Alarm low([&] { order += "low "; }), high([&] { order += "high "; });
  low.kelFwkActivityIs(activityManager()->activityIs("low", 99));
  high.kelFwkActivityIs(activityManager()->activityIs("high", 2));
  // The low one is set first, so the order of setting cannot explain the result: 2 goes ahead of
  // 99.
  low.inSeconds(0);
  high.inSeconds(0);
  runPending();
  EXPECT_EQ(order, "high low ");

  // The same name and priority give the existing activity, while another priority under that name
  // is refused.
  EXPECT_EQ(activityManager()->activityIs("low", 99), low.kelFwkActivity());
  EXPECT_THROW(activityManager()->activityIs("low", 98), NameInUseException);
}

TEST(ActivityManager, StatusIsMeasured) {
  const ActivityManagerStatus& status = *activityManager()->status();
  U64 sleeps = 0;
  // The manager counts into this local variable, so the pointer is taken back before the variable
  // ends.
  activityManager()->activityWaitCounterIs(&sleeps);
  const U64 turns = status.activityMgrLoopCounter();
  eventLoop().runOnce(0);
  eventLoop().runOnce(0.02);
  activityManager()->activityWaitCounterIs(nullptr);
  EXPECT_EQ(status.activityMgrLoopCounter(), turns + 2);
  // The turn with 0 does not wait, so only the one with 0.02 counts as a sleep.
  EXPECT_EQ(sleeps, 1u);
  EXPECT_GE(status.maxIOWaitTime(), 0.02);

  Alarm quick[3];
  // Sleeps 20 ms longer than the longest activity measured so far, so that this one is sure to set
  // the maximum.
  Alarm slow([&] { ::usleep(20000 + 1e6 * status.maxActivityTime()); });
  slow.kelFwkActivityIs(activityManager()->activityIs("sloth", 7));
  for (Alarm* alarm : {quick, quick + 1, quick + 2, &slow}) alarm->inSeconds(0);
  runPending();
  EXPECT_EQ(status.maxActivityName(), "sloth");
  EXPECT_EQ(status.maxActivityPrio(), 7u);
  EXPECT_GE(status.maxActivityTime(), 0.02);
  EXPECT_LT(status.avgActivityTime(), status.maxActivityTime());
  EXPECT_GE(status.maxActivitiesPerCycle(), 4u);
}

TEST(ActivityManager, RunEndsOnRequestOrWithTheProcessOnAnException) {
  // Needs a process of its own, since the exception at the end brings the process down.
  ChildProcess child([] {
    const auto config = ActivityFacility::activityManagerConfig();
    Alarm stop([&] { config->executionTimeIs(0); });
    stop.inSeconds(0);
    System::doRun();
    std::puts("returned");

    // Taken back, or the second run would still have an end time of 0.
    config->executionTimeIs(kEndOfTime);
    Alarm fail([] { throw RangeException("out of reach"); });
    fail.inSeconds(0);
    System::doRun();
  });
  EXPECT_EQ(child.wait(), 1);
  EXPECT_THAT(child.output(),
              testing::MatchesRegex("returned\n.* Unhandled Kel::RangeException: out of reach\n"));
}

}  // namespace
}  // namespace Kel
