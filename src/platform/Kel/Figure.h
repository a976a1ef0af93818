#pragma once

#include "base/Types.h"

namespace Kel {

/// The maximum and the mean of a quantity over the life of the process.
class Figure {
 public:
  /// True if the sample is the new maximum.
  bool add(double sample) {
    sum_ += sample;
    ++count_;
    if (sample <= max_) return false;
    max_ = sample;
    return true;
  }

  U64 count() const { return count_; }
  double max() const { return max_; }
  double average() const { return count_ ? sum_ / static_cast<double>(count_) : 0; }

 private:
  double sum_ = 0;
  double max_ = 0;
  U64 count_ = 0;
};

}  // namespace Kel
