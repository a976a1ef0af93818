// The process's event loop. One turn:
//
// 1. Waits, without the activity lock, for a descriptor or the first timer; not at all if an
//    activity is ready. This is the turn's only system call. A turn allocates nothing.
// 2. Calls the handlers of the descriptors that have events.
// 3. Runs, by priority, the activities that are ready by then, timers that are due among them.
//    What these schedule waits for the next turn, so that no work can starve any other.
//
// An exception from a handler ends the turn and reaches its caller. Nothing is lost by that: the
// next turn takes up what was left. A forked child has a loop of its own, with the same work.

#pragma once

#include "base/Scheduler.h"
#include "platform/Kel/Activity.h"
#include "platform/Kel/Figure.h"
#include "platform/Kel/Poller.h"

namespace Kel {

/// Times are seconds of real time, however the runtime's clock is set.
struct LoopFigures {
  U64 turns = 0;
  Figure waitTime;
  Figure fdsPerTurn;
  Figure queuedPerTurn;      // Activities ready or waiting for their time.
  Figure activitiesPerTurn;  // Activities run.
  Figure activityTime;       // Of one activity, or of the handler of one descriptor.
  String slowestName;
  U32 slowestPriority = 0;
};

class EventLoop final : public Dravo::Platform::Scheduler {
 public:
  /// One turn, which waits for at most `maxWait` seconds. False if it found nothing to do.
  bool runOnce(double maxWait = kEndOfTime);

  const LoopFigures& figures() const { return figures_; }
  /// A cell that counts the times the loop goes to sleep; null for none.
  void activityWaitCounterIs(U64* counter) { waitCounter_ = counter; }

  /// Makes it an assertion failure to schedule an activity without holding the activity lock.
  void lockCheckIs(bool on) { lockCheck_ = on; }

  /// For a forked child that is not to carry on its parent's work: cancels every activity and
  /// silences every descriptor watch.
  void abandonWork();

  std::shared_ptr<Dravo::Platform::TimerControl> timerControl(
      Dravo::Platform::TimeoutHandler& handler) override;
  std::shared_ptr<Dravo::Platform::CallbackControl> callbackControl(
      Dravo::Platform::CallbackHandler& handler) override;
  Dravo::Platform::FdWatch fdWatch(int fd, Dravo::Platform::FdEventHandler& handler) override;

 private:
  friend class Activity;
  friend EventLoop& eventLoop();

  EventLoop();

  void makeReady(Activity& activity);
  void makeWait(Activity& activity, double time);
  void enqueue(ActivityQueue& queue, Activity& activity, double rank);

  int waitMilliseconds(double maxWait) const;
  int waitForEvents(epoll_event* events, int capacity, double maxWait);
  void gatherActivities();
  /// Books the time since the last call, or since the wait, to the work that has just run.
  void account(const ActivityName& name, U32 priority);

  Poller poller_;
  ActivityQueue waiting_;  // Ranked by time.
  ActivityQueue ready_;    // For the next step 3. Ranked by priority.
  ActivityQueue running_;  // Those of this step 3 that have not run yet. Ranked by priority.
  bool asleep_ = false;    // Only another thread ever sees it true.
  bool lockCheck_ = false;
  double lastReading_ = 0;
  LoopFigures figures_;
  U64* waitCounter_ = nullptr;
};

EventLoop& eventLoop();

}  // namespace Kel
