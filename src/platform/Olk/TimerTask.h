#pragma once

#include "platform/Kel/Activity.h"
#include "platform/Kel/Kit.h"
#include "platform/Olk/TaskScheduler.h"

namespace Olk {

#define OLK_TASK_ATTRS(ATTR)                                            \
  ATTR(Arg, 258, Kel::Ptr<TaskScheduler>, taskScheduler, TaskScheduler) \
  ATTR(Derived, 259, taskPriority)                                      \
  ATTR(Derived, 260, taskName)                                          \
  ATTR(Event, 261, taskRun, TaskRun)

/// A run of a task is a call of its notifiees' onTaskRun(). An exception from there leaves the
/// event loop, and the task is as it would be after a run that ended well.
class Task : public Kel::Entity {
  KEL_ENTITY(Task, OLK_TASK_ATTRS)
  KEL_CONSTRUCTOR(taskScheduler, taskPriority, taskName)

  /// `priority` is that of a Kel::Activity.
  Task(const Kel::Ptr<TaskScheduler>& scheduler, U32 priority, const Kel::String& name);

  U32 taskPriority() const { return activity_.priority(); }
  Kel::String taskName() const { return name(); }
  bool taskScheduled() const { return activity_.scheduled(); }
  bool taskCurrentlyRunning() const { return running_; }

 protected:
  void runAt(double time);

 private:
  void run();
  Kel::ActivityName activityName() const { return {name()}; }

  Kel::MemberActivity<Task, &Task::run, &Task::activityName> activity_{*this};
  bool running_ = false;
};

class TimerTask : public Task {
  KEL_ENTITY(TimerTask, KEL_NO_ATTRS)

  /// Asks for one run, in place of any that was pending: in `period` seconds, and at random up to
  /// `jitter` percent later, so that processes started together drift apart.
  void scheduleTaskJitterUp(double period, U8 jitter);
};

}  // namespace Olk
