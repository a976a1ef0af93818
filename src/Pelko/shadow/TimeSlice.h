#pragma once

#include "base/Time.h"
#include "base/Types.h"

namespace Pelko {

/// How a shadow shares the event loop with other work.
struct Pacing {
  /// Seconds after which long work gives the loop back; 0 means never.
  double yieldTime = 0.05;
  /// Steps between two readings of the clock.
  U32 sample = 8;
};

/// One turn of long work. Every slice allows one step at least, so that the work ends however
/// short the slices are.
class TimeSlice {
 public:
  explicit TimeSlice(const Pacing& pacing) : pacing_(pacing) {}

  double start() const { return start_; }
  double elapsed() const { return Dravo::monotonicTime() - start_; }

  void countStep() { ++steps_; }
  bool usedUp() {
    if (pacing_.yieldTime == 0 || steps_ == 0 || steps_ < pacing_.sample) return false;
    steps_ = 0;
    return elapsed() > pacing_.yieldTime;
  }

 private:
  const Pacing pacing_;
  const double start_ = Dravo::monotonicTime();
  /// Since the clock was last read.
  U32 steps_ = 0;
};

}  // namespace Pelko
