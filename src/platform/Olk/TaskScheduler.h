#pragma once

#include <pthread.h>

#include "base/Scheduler.h"
#include "platform/Kel/Kit.h"

namespace Olk {

#define OLK_TASK_SCHEDULER_ATTRS(ATTR) \
  ATTR(Value, 258, bool, threadSanityDisabled, ThreadSanityDisabled)

/// What tasks belong to. They run on the process's event loop.
class TaskScheduler : public Kel::Entity {
  KEL_ENTITY(TaskScheduler, OLK_TASK_SCHEDULER_ATTRS)

  /// Asserts, unless that is disabled, that this is the thread which made the scheduler.
  void checkThread() const;

 private:
  const pthread_t thread_ = ::pthread_self();
};

/// A scheduler that can also serve the utility library's hook.
class TaskSchedulerKelActivity : public TaskScheduler {
  KEL_ENTITY(TaskSchedulerKelActivity, KEL_NO_ATTRS)

  /// For Dravo::externalPerThreadSchedulerIs(). Outlives the scheduler.
  Dravo::Platform::Scheduler* schedulerRoot() const;
};

}  // namespace Olk
