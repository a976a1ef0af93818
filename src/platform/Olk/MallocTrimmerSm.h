#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Olk/TimerTask.h"

namespace Olk {

#define OLK_MALLOC_TRIMMER_ATTRS(ATTR)                                  \
  ATTR(Arg, 130, Kel::Ptr<TaskScheduler>, scheduler, Scheduler)         \
  ATTR(Input, 131, TimerTask, task, Task, KEL_ON(TaskRun, handleCheck)) \
  ATTR(Value, 132, double, mallocTrimQuantum, MallocTrimQuantum)        \
  ATTR(Counter, 133, U64, trims, Trims)

/// Looks at the heap about once a minute, and gives its free pages back to the system when they
/// have grown by more than `mallocTrimQuantum` times the heap's size.
class MallocTrimmerSm : public Kel::Reactor {
  KEL_REACTOR(MallocTrimmerSm, OLK_MALLOC_TRIMMER_ATTRS)
  KEL_CONSTRUCTOR(scheduler)

  explicit MallocTrimmerSm(const Kel::Ptr<TaskScheduler>& scheduler);

 private:
  void scheduleCheck();
  void handleCheck();

  U64 trimmedBytes_ = 0;  // Free bytes that the system has had back already.
};

}  // namespace Olk
