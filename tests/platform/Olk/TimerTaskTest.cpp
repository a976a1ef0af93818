/*
 * Exercises timers on a driven clock, so that runs happen when a test advances time or runs
 * pending work. The fixture is itself the notifiee of its task and forwards each run to a
 * replaceable action. The same scheduler and clock drive the heap trimmer, and a small tokenizer
 * test stands apart.
 */
#include "platform/Olk/TimerTask.h"

#include <malloc.h>

#include <functional>
#include <memory>
#include <thread>

#include <gmock/gmock.h>

#include "base/Assert.h"
#include "platform/Olk/MallocTrimmerSm.h"
#include "platform/Olk/Tokenizer.h"
#include "support/Loop.h"

namespace Olk {
namespace {

class Tasks : public testing::Test, public TimerTask::NotifieeConst {
 protected:
  Tasks() {
    notifierIs(task);
    isRegisteredNotifieeIs(true);
  }
  void onTaskRun() override { action(); }

  DrivenClock clock;
  Kel::Ptr<TaskScheduler> scheduler = Kel::allocate<TaskSchedulerKelActivity>(Kel::Name("main"));
  Kel::Ptr<TimerTask> task = Kel::allocate<TimerTask>(scheduler, 2, "probe");
  std::function<void()> action;
};

TEST_F(Tasks, JitterSpreadsRunsUpwardWithinItsBound) {
  int runs = 0, inFirstHalf = 0;
  // A run counts only if the task reports itself as running during its own callback.
  action = [&] { runs += task->taskCurrentlyRunning(); };
  for (int round = 0; round < 100; ++round) {
    task->scheduleTaskJitterUp(1, 0);
    // This replaces the run due after 1 second. With 20 percent jitter it falls between 60 and 72
    // seconds, and the checks look at 59.99, 66.00 and 72.01.
    task->scheduleTaskJitterUp(60, 20);
    clock.advance(59.99);
    ASSERT_EQ(runs, round);
    clock.advance(6.01);
    inFirstHalf += runs - round;
    clock.advance(6.01);
    ASSERT_EQ(runs, round + 1);
  }
  // Both halves of the jitter range must have been hit; a fixed delay would give exactly 0 or 100.
  EXPECT_THAT(inFirstHalf, testing::AllOf(testing::Gt(0), testing::Lt(100)));
}

TEST_F(Tasks, ARunMayThrowOrEndItsTask) {
  action = [] { throw std::range_error("boom"); };
  task->scheduleTaskJitterUp(0, 0);
  EXPECT_THROW(runPending(), std::range_error);
  EXPECT_FALSE(task->taskCurrentlyRunning());

  // The fixture lets go of the task while that task is calling it, so the run must survive losing
  // these references.
  action = [&] { task = nullptr, notifierIs(nullptr); };
  task->scheduleTaskJitterUp(0, 0);
  runPending();
  EXPECT_FALSE(task);
}

TEST_F(Tasks, OtherThreadsAreRefusedUnlessTheCheckIsOff) {
  const auto schedule = [&] { task->scheduleTaskJitterUp(1, 0); };
  // The expectation sits inside the thread because an exception that leaves a thread function
  // terminates the process.
  std::thread([&] { EXPECT_THROW(schedule(), Dravo::AssertException); }).join();
  scheduler->threadSanityDisabledIs(true);
  std::thread(schedule).join();
  EXPECT_TRUE(task->taskScheduled());
}

TEST_F(Tasks, TheTrimmerActsOnceOnMuchFreedMemory) {
  if (::mallinfo2().arena == 0) GTEST_SKIP() << "the heap is not the C library's";
  const auto trimmer = Kel::allocate<MallocTrimmerSm>(scheduler);
  trimmer->mallocTrimQuantumIs(0.5);
  std::vector<std::unique_ptr<char[]>> blocks(1000);
  // Blocks of 16 KiB stay below the C library's default mmap threshold of 128 KiB, so they come
  // from the heap; together they take about 16 MB.
  for (auto& block : blocks) block = std::make_unique<char[]>(16 << 10);
  clock.advance(100);
  EXPECT_EQ(trimmer->trims(), 0u);

  // The last block keeps the heap from shrinking by itself.
  blocks.erase(blocks.begin(), blocks.end() - 1);
  clock.advance(100);
  clock.advance(100);
  // The second interval freed nothing further, so it must not add another trim.
  EXPECT_EQ(trimmer->trims(), 1u);
}

TEST(Tokenizer, SkipsEmptyItems) {
  const Tokenizer items(", Foo,,Bar baz ", " ,");
  EXPECT_THAT(std::vector(items.begin(), items.end()), testing::ElementsAre("Foo", "Bar", "baz"));
}

}  // namespace
}  // namespace Olk
