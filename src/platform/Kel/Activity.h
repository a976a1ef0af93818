#pragma once

#include <cstddef>
#include <typeinfo>
#include <vector>

#include "base/Types.h"
#include "platform/Kel/System.h"
#include "runtime/String.h"

namespace Kel {

class ActivityQueue;

/// What the loop's figures call a piece of work: a text or, failing that, its handler's type. Cheap
/// to take before the work runs, which its owner may not outlive.
struct ActivityName {
  String text;
  const std::type_info* type = nullptr;
};

/// Work that the event loop runs once for each request. An activity is idle, or waits for one time,
/// or is ready; each request replaces the one before. It may be destroyed at any moment, also by
/// its own run().
class Activity {
 public:
  /// Of the activities that are ready together, those with lower numbers run first.
  static constexpr U32 kDefaultPriority = 50;

  explicit Activity(U32 priority = kDefaultPriority) : priority_(priority) {}
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;
  virtual ~Activity() { cancel(); }

  U32 priority() const { return priority_; }

  /// Asks for a run as soon as possible. An activity that is ready already keeps its place.
  void schedule();
  /// Asks for a run once System::currentTime() has reached `time`; kEndOfTime and NaN never come.
  void scheduleAt(double time);
  void cancel();
  bool scheduled() const { return queue_ != nullptr; }

 private:
  friend class ActivityQueue;
  friend class EventLoop;

  virtual void run() = 0;
  virtual ActivityName activityName() const { return {{}, &typeid(*this)}; }

  const U32 priority_;
  ActivityQueue* queue_ = nullptr;
  std::size_t position_ = 0;  // In queue_.
};

/// An activity inside an object, which runs one of that object's member functions.
template <class Owner, void (Owner::*work)(), ActivityName (Owner::*name)() const>
class MemberActivity final : public Activity {
 public:
  explicit MemberActivity(Owner& owner, U32 priority = kDefaultPriority)
      : Activity(priority), owner_(owner) {}

 private:
  void run() override { (owner_.*work)(); }
  ActivityName activityName() const override { return (owner_.*name)(); }

  Owner& owner_;
};

/// Activities in the order of a rank and, for equal ranks, of their arrival. A binary heap whose
/// members know their position, so that any of them can leave.
class ActivityQueue {
 public:
  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  /// Of a queue that is not empty.
  double firstRank() const { return heap_.front().rank; }
  Activity& takeFirst();

  /// Takes the activity out of the queue it was in.
  void add(Activity& activity, double rank);
  void remove(Activity& activity);

 private:
  struct Entry {
    double rank;
    U64 arrival;
    Activity* activity;

    bool before(const Entry& other) const {
      return rank != other.rank ? rank < other.rank : arrival < other.arrival;
    }
  };

  /// Fills the gap at `position` with `entry`, then moves that up or down to where it belongs.
  void settle(std::size_t position, Entry entry);
  void place(std::size_t position, const Entry& entry);

  std::vector<Entry> heap_;
  U64 arrivals_ = 0;
};

}  // namespace Kel
