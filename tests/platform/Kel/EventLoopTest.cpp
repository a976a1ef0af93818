/*
 * Drives the process's event loop one turn at a time and records what ran and in which order.
 * Jobs, timers and watched sockets are scheduled, withdrawn or made to throw, and a turn that
 * finds nothing to do must return false. Other tests bring in a second thread or a forked child.
 * As the loop is shared by all tests, each must leave it without work or watches of its own.
 */
#include "platform/Kel/EventLoop.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include <gmock/gmock.h>

#include "base/Assert.h"
#include "platform/Kel/ActivityLock.h"
#include "support/ChildProcess.h"
#include "support/Loop.h"

namespace Kel {
namespace {

using namespace Dravo::Platform;
using testing::ElementsAre;
using Action = std::function<void()>;

struct Job : Activity {
  explicit Job(Action action, U32 priority = kDefaultPriority)
      : Activity(priority), action(std::move(action)) {}
  void run() override { action(); }
  Action action;
};

// One end of a socket pair, watched. It counts its events and reads nothing by itself.
struct Endpoint : FdEventHandler {
  Endpoint() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    own.reset(ends[0]);
    peer.reset(ends[1]);
    watch = watchFd(own.get(), *this);
  }
  void poke() { EXPECT_EQ(::write(peer.get(), "x", 1), 1); }
  void readFdEvent(int) override { ++reads, onRead(); }
  void writeFdEvent(int) override { ++writes; }

  Dravo::FileDescriptor own, peer;
  FdWatch watch;
  Action onRead = [] {};
  int reads = 0, writes = 0;
};

// Does not wait: it handles what is ready and tells whether there was anything.
bool turn() { return eventLoop().runOnce(0); }

TEST(EventLoop, TimersAgreeWithAModel) {
  DrivenClock clock;
  std::mt19937 random(1);
  std::vector<int> fired;
  std::vector<std::unique_ptr<Job>> jobs;
  for (int i = 0; i < 50; ++i) {
    jobs.push_back(std::make_unique<Job>([&fired, i] { fired.push_back(i); }));
  }
  std::multimap<double, int> model;  // Equal times keep their order of insertion.

  for (int step = 0; step < 5000; ++step) {
    const int i = random() % jobs.size();
    // A job has one time at most, so a new schedule replaces the old one and the model must forget
    // it first.
    std::erase_if(model, [i](const auto& entry) { return entry.second == i; });
    if (random() % 4) {
      const double time = System::currentTime() + 1 + random() % 40;
      jobs[i]->scheduleAt(time);
      model.emplace(time, i);
    } else {
      // Either value takes the job off the schedule: the end of time is never reached, and NAN is
      // no time at all.
      jobs[i]->scheduleAt(random() % 2 ? kEndOfTime : NAN);
    }
    if (step % 10) continue;
    clock.advance(3);
    std::vector<int> due;
    while (!model.empty() && model.begin()->first <= System::currentTime()) {
      due.push_back(model.extract(model.begin()).mapped());
    }
    ASSERT_EQ(std::exchange(fired, {}), due) << "step " << step;
  }
}

// Descriptors come first, then jobs by priority: 1, the default, 99. Scheduling "a" several times
// runs it once, and the greedy job gets one run a turn although it reschedules itself. The byte is
// not read, so the second turn finds the socket readable again and F schedules "a" once more.
TEST(EventLoop, RunsByPriorityAndNothingStarves) {
  std::string order;
  Endpoint endpoint;
  Job greedy([&] { order += 'g', greedy.schedule(); }, 1);
  Job first([&] { order += 'a'; }), second([&] { order += 'b'; }), late([&] { order += 'z'; }, 99);
  endpoint.onRead = [&] { order += 'F', first.schedule(); };
  endpoint.poke();
  late.scheduleAt(System::currentTime());
  for (Job* job : {&first, &second, &first, &greedy}) job->schedule();

  turn();
  EXPECT_EQ(std::exchange(order, ""), "Fgabz");
  turn();
  EXPECT_EQ(order, "Fga");
}

TEST(EventLoop, WorkWithdrawnDuringATurnIsNotDone) {
  // Whichever runs first replaces the other by a quiet watch on the same descriptor number.
  std::optional<Endpoint> endpoints[2];
  int reads = 0;
  for (int i : {0, 1}) {
    endpoints[i].emplace().poke();
    endpoints[i]->onRead = [&, i] { ++reads, endpoints[1 - i].emplace(); };
  }
  // Both jobs have the same priority and the killer is scheduled first, so the victim is destroyed
  // while it waits in the queue.
  std::optional<Job> victim(std::in_place, [] { ADD_FAILURE(); });
  Job killer([&] { victim.reset(); });
  killer.schedule();
  victim->schedule();

  turn();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(endpoints[0]->reads + endpoints[1]->reads, 1);
}

TEST(EventLoop, ReportsOnlyWhatIsOfInterest) {
  Endpoint endpoint;
  EXPECT_FALSE(turn());
  endpoint.watch->writeInterestIs(true);
  turn();
  EXPECT_THAT((std::array{endpoint.reads, endpoint.writes}), ElementsAre(0, 1));

  // Closing the peer makes the socket readable and hung up. Without interest in either direction
  // this must not count as work.
  endpoint.peer.reset();
  endpoint.watch->readInterestIs(false);
  endpoint.watch->writeInterestIs(false);
  EXPECT_FALSE(turn());

  endpoint.watch->readInterestIs(true);
  endpoint.watch->writeInterestIs(true);
  // Reading comes before writing, and the watch is gone by then. The write that was due in the
  // same turn must be dropped, so its count stays at 1.
  endpoint.onRead = [&] { endpoint.watch.reset(); };
  turn();
  EXPECT_THAT((std::array{endpoint.reads, endpoint.writes}), ElementsAre(1, 1));
}

// A handler that returns true swallows the exception, and false lets it out of the turn. The job
// behind it must still run later, and the lock must not stay held.
TEST(EventLoop, AnExceptionGoesToItsHandlerOrLeavesAndLosesNothing) {
  struct Thrower : CallbackHandler {
    void callback() override {
      if (dropsControl) control.reset();
      throw std::range_error("boom");
    }
    bool handleCallbackException() override { return ++asked, handles; }

    std::shared_ptr<CallbackControl> control = getCallbackControl(*this);
    bool handles = true, dropsControl = false;
    int asked = 0;
  } thrower;
  thrower.control->schedule();
  turn();

  bool ran = false;
  Job behind([&] { ran = true; });
  thrower.handles = false;
  thrower.control->schedule();
  behind.schedule();
  EXPECT_THROW(turn(), std::range_error);
  EXPECT_FALSE(ActivityLock::instance().heldByThisThread());
  eventLoop().runOnce();
  EXPECT_TRUE(ran);

  // The control is gone when the exception is thrown, so the handler is not asked although it
  // would agree. The count stays at 2.
  thrower.handles = thrower.dropsControl = true;
  thrower.control->schedule();
  EXPECT_THROW(turn(), std::range_error);
  EXPECT_EQ(thrower.asked, 2);
}

TEST(EventLoop, SleepsUntilItsTimerIsDue) {
  struct : TimeoutHandler {
    void timeout() override { firedAt = System::currentTime(); }
    double firedAt = 0;
  } handler;
  const auto timer = getTimerControl(handler);
  const double start = System::currentTime();
  timer->arm(1000);
  // Replaces the first deadline. If 1000 seconds still applied, the loop would sleep on.
  timer->arm(0.05);
  int turns = 0;
  for (; timer->armed(); ++turns) eventLoop().runOnce();
  EXPECT_GE(handler.firedAt, start + 0.05);
  // More turns would mean that the loop spins instead of sleeping.
  EXPECT_LE(turns, 2);
}

TEST(EventLoop, AnotherThreadGetsTheLockWhileItWaitsAndWakesIt) {
  bool done = false;
  Job job([&] { done = ActivityLock::instance().heldByThisThread(); });
  const LockAnchor guard(ActivityLockAnchor::lock());
  eventLoop().lockCheckIs(true);
  std::thread other([&] {
    EXPECT_THROW(job.schedule(), Dravo::AssertException);
    const LockAnchor theirs(ActivityLockAnchor::lock());
    job.schedule();
  });
  while (!done) eventLoop().runOnce();
  // The job has run under this thread's lock, so the other thread has given it up and joining it
  // here cannot deadlock.
  other.join();
  eventLoop().lockCheckIs(false);
}

// A plain fork goes on with the loop as it was and sees the poke, while the ChildProcess starts
// with neither the job nor the watch. Each drops the watch on its side, and the parent must still
// get its event.
TEST(EventLoop, AForkedChildCarriesOnWithoutDisturbingItsParent) {
  Endpoint endpoint;
  endpoint.poke();
  const pid_t daemon = ::fork();
  if (daemon == 0) {
    turn();
    endpoint.watch.reset();
    ::_exit(endpoint.reads == 1 ? 0 : 1);
  }
  int status = -1;
  ::waitpid(daemon, &status, 0);
  EXPECT_EQ(status, 0);

  Job job([] {});
  job.schedule();
  ChildProcess afresh([&] {
    EXPECT_FALSE(turn());
    endpoint.watch.reset();
  });
  EXPECT_EQ(afresh.wait(), 0);

  turn();
  EXPECT_EQ(endpoint.reads, 1);
}

TEST(System, ProcessesAgreeOnTheTimeUntilOneSetsItsOwn) {
  const double before = System::currentTime();
  ChildProcess child([] {
    // Seventeen significant digits bring a double back unchanged, so the comparison with the
    // parent's times is exact.
    std::printf("%.17g\n", System::currentTime());
    System::doSetCurrentTime(-3600);
    EXPECT_NEAR(System::currentTime(), -3600, kPatience);
  });
  ASSERT_EQ(child.wait(), 0);
  const double theirs = std::stod(child.output());
  EXPECT_LE(before, theirs);
  EXPECT_LE(theirs, System::currentTime());
}

}  // namespace
}  // namespace Kel
