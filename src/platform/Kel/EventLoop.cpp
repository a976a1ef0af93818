/*
 * Moves activities through three queues and books the time they take. makeReady() and makeWait()
 * fill ready_ and waiting_; gatherActivities() passes on what is ready or due to running_, which
 * runOnce() then empties while new work collects in the other two. The activity lock is held for
 * the whole turn except during epoll_wait(), and that is when other threads can queue work and
 * wake the poller. The timer and callback controls given to the runtime are activities like any
 * other.
 */
#include "platform/Kel/EventLoop.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/Assert.h"
#include "base/Time.h"
#include "platform/Kel/ActivityLock.h"
#include "runtime/ValueText.h"

namespace Kel {
namespace {

using namespace Dravo::Platform;

constexpr int kEventsPerTurn = 64;

// The activity behind a timer or callback control.
template <class Control, class Handler, void (Handler::*call)(), bool (Handler::*handleException)()>
class HandlerActivity : public Control,
                        protected Activity,
                        public std::enable_shared_from_this<Control> {
 public:
  explicit HandlerActivity(Handler& handler) : handler_(handler) {}
  void cancel() override { Activity::cancel(); }

 private:
  void run() override {
    // The handler may destroy its own control, and this object with it. Only this local weak
    // pointer can tell afterwards: once it has expired, handler_ must not be read, and the
    // exception goes on without asking the handler.
    const std::weak_ptr<Control> self = this->weak_from_this();
    try {
      (handler_.*call)();
    } catch (...) {
      if (self.expired() || !(handler_.*handleException)()) throw;
    }
  }
  ActivityName activityName() const override { return {{}, &typeid(handler_)}; }

  Handler& handler_;
};

struct Timer final : HandlerActivity<TimerControl, TimeoutHandler, &TimeoutHandler::timeout,
                                     &TimeoutHandler::handleTimeoutException> {
  using HandlerActivity::HandlerActivity;
  void arm(double seconds) override { scheduleAt(System::currentTime() + seconds); }
  bool armed() const override { return scheduled(); }
};

struct Callback final
    : HandlerActivity<CallbackControl, CallbackHandler, &CallbackHandler::callback,
                      &CallbackHandler::handleCallbackException> {
  using HandlerActivity::HandlerActivity;
  void schedule() override { Activity::schedule(); }
  bool scheduled() const override { return Activity::scheduled(); }
};

// Runs when the library is loaded. The static inside eventLoop() is made on first use, so the
// order in which static objects are initialized does not matter.
[[gnu::constructor]] void serveSchedulerHook() { Dravo::defaultSchedulerIs(&eventLoop()); }

}  // namespace

EventLoop& eventLoop() {
  // Never destroyed: static objects may hold activities and watches.
  static EventLoop* const loop = new EventLoop();
  return *loop;
}

// Only the third handler is given, the one that runs in the child. An inherited epoll descriptor
// still refers to the parent's set, so changes made through it would reach the parent's watches.
EventLoop::EventLoop() {
  ::pthread_atfork(nullptr, nullptr, [] { eventLoop().poller_.closeSet(); });
}

bool EventLoop::runOnce(double maxWait) {
  const LockAnchor guard(ActivityLock::instance());
  ++figures_.turns;

  epoll_event events[kEventsPerTurn];
  const int eventCount = waitForEvents(events, kEventsPerTurn, maxWait);
  int fdCount = 0;
  for (int i = 0; i < eventCount; ++i) {
    // Looked up for each event in its turn, since a handler called earlier in this batch may have
    // ended the watch.
    const FdEventHandler* const handler = poller_.handlerOf(events[i]);
    if (!handler) continue;
    const ActivityName name{{}, &typeid(*handler)};
    poller_.dispatch(events[i]);
    account(name, 0);
    ++fdCount;
  }
  figures_.fdsPerTurn.add(fdCount);

  gatherActivities();
  // ready_ has just been emptied, so these two queues hold all that is queued.
  figures_.queuedPerTurn.add(static_cast<double>(running_.size() + waiting_.size()));
  int activityCount = 0;
  for (; !running_.empty(); ++activityCount) {
    // Taken off before it runs, so that it can schedule itself again. If it throws, the rest stay
    // in running_ for the next turn.
    Activity& activity = running_.takeFirst();
    // Name and priority are read first because the activity may be gone after run().
    const ActivityName name = activity.activityName();
    const U32 priority = activity.priority();
    activity.run();
    account(name, priority);
  }
  figures_.activitiesPerTurn.add(activityCount);
  return fdCount + activityCount > 0;
}

int EventLoop::waitMilliseconds(double maxWait) const {
  // running_ still holds work here if an exception ended the last turn.
  if (!ready_.empty() || !running_.empty()) return 0;
  if (!waiting_.empty()) {
    const double untilDue = waiting_.firstRank() - System::currentTime();
    // With a stopped clock no wait brings a future timer closer, so only an overdue one counts.
    // For a `maxWait` of 5 and a timer due in 0.2 seconds, the wait is 0.2 if the clock runs and 5
    // if it is stopped.
    if (untilDue <= 0 || !System::clockStopped()) maxWait = std::min(maxWait, untilDue);
  }
  // To epoll_wait(), -1 means no timeout.
  if (maxWait == kEndOfTime) return -1;
  // Rounded up, or the last millisecond before a timer would be spent spinning.
  return static_cast<int>(std::clamp(std::ceil(maxWait * 1000), 0.0, double{INT_MAX}));
}

int EventLoop::waitForEvents(epoll_event* events, int capacity, double maxWait) {
  const int epollFd = poller_.epollFd();
  const int timeout = waitMilliseconds(maxWait);
  // Set under the same hold of the lock as the look at the queues. Work queued before that has
  // shaped the timeout, and work queued later finds the flag set and wakes the poller, so none is
  // slept through.
  asleep_ = timeout != 0;
  if (asleep_ && waitCounter_) ++*waitCounter_;
  const double start = Dravo::monotonicTime();
  int count;
  {
    const UnlockAnchor unlocked(ActivityLock::instance());
    count = ::epoll_wait(epollFd, events, capacity, timeout);
  }
  asleep_ = false;
  // A signal is no failure: the -1 becomes 0 events below, and the turn goes on.
  if (count < 0 && errno != EINTR) Dravo::SystemException::throwException("epoll_wait");
  lastReading_ = Dravo::monotonicTime();
  figures_.waitTime.add(lastReading_ - start);
  return std::max(count, 0);
}

void EventLoop::gatherActivities() {
  const auto admitFirst = [this](ActivityQueue& queue) {
    Activity& activity = queue.takeFirst();
    // From here on a due timer ranks by its priority, no longer by its time.
    running_.add(activity, activity.priority());
  };
  while (!ready_.empty()) admitFirst(ready_);
  if (waiting_.empty()) return;
  // Read once for the whole batch, and not at all when nothing waits.
  const double now = System::currentTime();
  while (!waiting_.empty() && waiting_.firstRank() <= now) admitFirst(waiting_);
}

void EventLoop::account(const ActivityName& name, U32 priority) {
  // Each reading ends one stretch and starts the next, so one clock call per piece of work is
  // enough: readings of 10.0, 10.2 and 10.5 book 0.2 and 0.3 seconds. The name is worked out only
  // if add() returns true, which spares the usual case the cost of demangling.
  const double start = std::exchange(lastReading_, Dravo::monotonicTime());
  if (!figures_.activityTime.add(lastReading_ - start)) return;
  figures_.slowestName = name.type ? demangle(*name.type) : name.text;
  figures_.slowestPriority = priority;
}

void EventLoop::makeReady(Activity& activity) {
  // An activity in either queue is going to run anyway, so it is not queued twice. One that is
  // running has left running_ already and can go into ready_ for the next turn.
  if (activity.queue_ == &ready_ || activity.queue_ == &running_) return;
  enqueue(ready_, activity, activity.priority());
}

void EventLoop::makeWait(Activity& activity, double time) { enqueue(waiting_, activity, time); }

void EventLoop::enqueue(ActivityQueue& queue, Activity& activity, double rank) {
  DRAVO_ASSERT(!lockCheck_ || ActivityLock::instance().heldByThisThread());
  queue.add(activity, rank);
  // The new work may be due before the timeout that the sleeping loop chose; waking it makes it
  // work out a new one.
  if (asleep_) poller_.wake();
}

void EventLoop::abandonWork() {
  for (ActivityQueue* queue : {&waiting_, &ready_, &running_}) {
    while (!queue->empty()) queue->takeFirst();
  }
  poller_.abandonWatches();
}

std::shared_ptr<TimerControl> EventLoop::timerControl(TimeoutHandler& handler) {
  // run() relies on weak_from_this(), so the control has to be owned by a shared pointer from the
  // start.
  return std::make_shared<Timer>(handler);
}

std::shared_ptr<CallbackControl> EventLoop::callbackControl(CallbackHandler& handler) {
  return std::make_shared<Callback>(handler);
}

FdWatch EventLoop::fdWatch(int fd, FdEventHandler& handler) { return poller_.watch(fd, handler); }

}  // namespace Kel
