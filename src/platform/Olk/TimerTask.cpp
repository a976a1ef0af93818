/*
 * Puts tasks on the event loop through an activity: runAt() sets the due time, and run() tells the
 * notifiees when it comes.
 */
#include "platform/Olk/TimerTask.h"

#include <cstdlib>

#include "base/Assert.h"
#include "platform/Kel/Define.h"

namespace Olk {

KEL_DEFINE_TYPE(Olk::Task);
KEL_DEFINE_TYPE(Olk::TimerTask);

Task::Task(const Kel::Ptr<TaskScheduler>& scheduler, U32 priority, const Kel::String& name)
    : Entity(name), taskScheduler_(scheduler), activity_(*this, priority) {}

void Task::runAt(double time) {
  DRAVO_ASSERT(taskScheduler_, "the task ", name(), " has no scheduler");
  taskScheduler_->checkThread();
  activity_.scheduleAt(time);
}

void Task::run() {
  // The destructor clears running_ even if a notifiee throws, and the Ptr keeps the task alive
  // until then should a notifiee drop it.
  struct Run {
    Kel::Ptr<Task> task;
    ~Run() { task->running_ = false; }
  } const run{this};
  running_ = true;
  taskRunNotify();
}

void TimerTask::scheduleTaskJitterUp(double period, U8 jitter) {
  // Dividing by 2^32 keeps the result below 1, so a period of 60 with a jitter of 20 gives from 60
  // to just under 72 seconds.
  const double chance = ::arc4random() / (UINT32_MAX + 1.0);
  runAt(Kel::System::currentTime() + period * (1 + chance * jitter / 100));
}

}  // namespace Olk
