#pragma once

#include <sys/epoll.h>

#include <vector>

#include "base/FileDescriptor.h"
#include "base/Scheduler.h"
#include "base/Types.h"

namespace Kel {

/// The event loop's descriptors.
///
/// 1. An event names its watch by descriptor and serial number, never by address, so one that
///    outlives its watch finds nothing, even if the descriptor's number is in use again.
/// 2. A descriptor is in the epoll set exactly while something about it is of interest: the kernel
///    would report a hang-up regardless, for ever.
/// 3. The set is opened when first needed. A forked child opens its own.
class Poller {
 public:
  Dravo::Platform::FdWatch watch(int fd, Dravo::Platform::FdEventHandler& handler);

  /// The set to wait on.
  int epollFd();
  /// Ends the present or the next wait.
  void wake();

  /// The handler that an event is for; null if there is none any more.
  Dravo::Platform::FdEventHandler* handlerOf(const epoll_event& event) const;
  void dispatch(const epoll_event& event);

  /// Lets go of the set, which a child shares with its parent. The watches stay.
  void closeSet();
  /// Silences the present watches for good.
  void abandonWatches();

 private:
  class Watch;

  Watch* find(U64 token) const;
  /// Tells the kernel that the events of interest are no longer `before` but `after`.
  bool update(int fd, U64 token, U32 before, U32 after);

  Dravo::FileDescriptor epoll_;
  Dravo::FileDescriptor wakeUp_;
  std::vector<Watch*> watches_;  // By descriptor.
  U32 lastSerial_ = 0;
};

}  // namespace Kel
