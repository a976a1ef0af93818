/*
 * Finds the event loop that serves the calling thread and asks it for timers, callbacks and
 * descriptor watches. A scheduler set for the thread takes precedence over the process-wide
 * default. One of them must be set before the first request, or the assertion fails.
 */
#include "base/Scheduler.h"

#include "base/Assert.h"

namespace Dravo {
namespace {

Platform::Scheduler* defaultScheduler = nullptr;
thread_local Platform::Scheduler* threadScheduler = nullptr;

Platform::Scheduler& scheduler() {
  DRAVO_ASSERT(threadScheduler || defaultScheduler, "no event loop serves this thread");
  return threadScheduler ? *threadScheduler : *defaultScheduler;
}

}  // namespace

void defaultSchedulerIs(Platform::Scheduler* scheduler) { defaultScheduler = scheduler; }

// Affects the calling thread only; null returns it to the default.
void externalPerThreadSchedulerIs(Platform::Scheduler* scheduler) { threadScheduler = scheduler; }

namespace Platform {

std::shared_ptr<TimerControl> getTimerControl(TimeoutHandler& handler) {
  return scheduler().timerControl(handler);
}

std::shared_ptr<CallbackControl> getCallbackControl(CallbackHandler& handler) {
  return scheduler().callbackControl(handler);
}

FdWatch watchFd(int fd, FdEventHandler& handler) { return scheduler().fdWatch(fd, handler); }

}  // namespace Platform
}  // namespace Dravo
