#pragma once

#include <mutex>

namespace Kel {

/// The process's one lock on entities and the event loop. The loop holds it while it runs handlers
/// and gives it up while it waits; another thread takes it before touching either. Recursive.
class ActivityLock {
 public:
  static ActivityLock& instance();

  void lock();
  void unlock();
  bool heldByThisThread() const;

 private:
  friend class UnlockAnchor;
  ActivityLock() = default;

  // Not a recursive_mutex: that can neither be given up at any depth nor be released after a fork.
  std::mutex mutex_;
};

/// Holds the lock for a scope: `LockAnchor guard(ActivityLockAnchor::lock());`
using LockAnchor = std::lock_guard<ActivityLock>;

/// Gives the lock up for a scope, however many times this thread holds it.
class UnlockAnchor {
 public:
  explicit UnlockAnchor(ActivityLock& lock);
  UnlockAnchor(const UnlockAnchor&) = delete;
  UnlockAnchor& operator=(const UnlockAnchor&) = delete;
  ~UnlockAnchor();

 private:
  ActivityLock& lock_;
  const int depth_;
};

struct ActivityLockAnchor {
  static ActivityLock& lock() { return ActivityLock::instance(); }
};
using ActivityUnlockAnchor = ActivityLockAnchor;

}  // namespace Kel
