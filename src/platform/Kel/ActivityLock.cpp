#include "platform/Kel/ActivityLock.h"

#include <utility>

#include "base/Assert.h"

namespace Kel {
namespace {

// How many times this thread holds the lock.
thread_local int depth = 0;

}  // namespace

ActivityLock& ActivityLock::instance() {
  static constinit ActivityLock lock;
  return lock;
}

void ActivityLock::lock() {
  if (depth++ == 0) mutex_.lock();
}

void ActivityLock::unlock() {
  DRAVO_ASSERT(depth > 0, "this thread does not hold the activity lock");
  if (--depth == 0) mutex_.unlock();
}

bool ActivityLock::heldByThisThread() const { return depth > 0; }

UnlockAnchor::UnlockAnchor(ActivityLock& lock) : lock_(lock), depth_(std::exchange(depth, 0)) {
  if (depth_ > 0) lock_.mutex_.unlock();
}

UnlockAnchor::~UnlockAnchor() {
  if (depth_ > 0) lock_.mutex_.lock();
  depth = depth_;
}

}  // namespace Kel
