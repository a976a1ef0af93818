// The scheduler hook: how code below the event loop asks to be called from it.
//
// 1. A handler is called only from the loop, never from inside the call that asked for it.
// 2. Cancelling or destroying a control withdraws every call not yet made. A handler may do that,
//    or destroy itself, while it runs.
// 3. An exception from a handler is offered to its handle...Exception(), inside the catch block.
//    Unless that returns true, it leaves the loop. A handler that has destroyed its control is not
//    asked.
// 4. All of it belongs to the loop's thread.

#pragma once

#include <memory>

namespace Dravo {
namespace Platform {

class TimeoutHandler {
 public:
  virtual ~TimeoutHandler() = default;
  virtual void timeout() = 0;
  virtual bool handleTimeoutException() { return false; }
};

class TimerControl {
 public:
  virtual ~TimerControl() = default;
  /// One call of timeout() after `seconds`, in place of any that was pending.
  virtual void arm(double seconds) = 0;
  virtual void cancel() = 0;
  virtual bool armed() const = 0;
};

class CallbackHandler {
 public:
  virtual ~CallbackHandler() = default;
  virtual void callback() = 0;
  virtual bool handleCallbackException() { return false; }
};

class CallbackControl {
 public:
  virtual ~CallbackControl() = default;
  /// One call of callback(), soon; requests made before it merge. A callback that schedules itself
  /// runs again only after descriptors and timers have had their turn. Makes no system call.
  virtual void schedule() = 0;
  virtual void cancel() = 0;
  virtual bool scheduled() const = 0;
};

/// Events are level-triggered. A hang-up or an error counts as readable, or as writable where only
/// that is of interest: the next read or write tells which it was.
class FdEventHandler {
 public:
  virtual ~FdEventHandler() = default;
  virtual void readFdEvent(int fd) = 0;
  virtual void writeFdEvent(int /*fd*/) {}
  virtual bool handleFdException() { return false; }
};

/// The watch on one descriptor; it starts with interest in reading. It does not own the descriptor
/// and must go before that is closed: declare it after the FileDescriptor.
class FdControl {
 public:
  virtual ~FdControl() = default;
  /// These cost a system call only when they change something.
  virtual void readInterestIs(bool interested) = 0;
  virtual void writeInterestIs(bool interested) = 0;
};

using FdWatch = std::unique_ptr<FdControl>;

std::shared_ptr<TimerControl> getTimerControl(TimeoutHandler& handler);
std::shared_ptr<CallbackControl> getCallbackControl(CallbackHandler& handler);
/// One watch per descriptor. Throws SystemException if `fd` cannot be watched.
FdWatch watchFd(int fd, FdEventHandler& handler);

/// What an event loop implements to serve the three functions above.
class Scheduler {
 public:
  virtual std::shared_ptr<TimerControl> timerControl(TimeoutHandler& handler) = 0;
  virtual std::shared_ptr<CallbackControl> callbackControl(CallbackHandler& handler) = 0;
  virtual FdWatch fdWatch(int fd, FdEventHandler& handler) = 0;

 protected:
  ~Scheduler() = default;
};

}  // namespace Platform

/// Serves every thread that has no scheduler of its own. The entity runtime's event loop installs
/// itself here when the library is loaded.
void defaultSchedulerIs(Platform::Scheduler* scheduler);

/// Serves the controls that this thread obtains from now on; null returns it to the default.
void externalPerThreadSchedulerIs(Platform::Scheduler* scheduler);

}  // namespace Dravo
