/*
 * Ties tasks to the thread that made their scheduler, and offers the process's event loop as a
 * scheduler to the utility library.
 */
#include "platform/Olk/TaskScheduler.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/EventLoop.h"

namespace Olk {

KEL_DEFINE_TYPE(Olk::TaskScheduler);
KEL_DEFINE_TYPE(Olk::TaskSchedulerKelActivity);

void TaskScheduler::checkThread() const {
  // pthread_t is an opaque type, so it is compared with pthread_equal() and not with ==.
  DRAVO_ASSERT(threadSanityDisabled() || ::pthread_equal(thread_, ::pthread_self()),
               "the task scheduler ", name(), " belongs to another thread");
}

Dravo::Platform::Scheduler* TaskSchedulerKelActivity::schedulerRoot() const {
  return &Kel::eventLoop();
}

}  // namespace Olk
