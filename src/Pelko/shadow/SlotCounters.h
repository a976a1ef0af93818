#pragma once

#include <array>

#include "base/Types.h"

namespace Pelko {

/// Counts the occupied slot indexes by range, so that a store knows without a scan how far its
/// array could shrink. The first range is a power of two long; each later one doubles the total.
class SlotCounters {
 public:
  /// The first range is the largest power of two within `firstRange`, and at least 1.
  explicit SlotCounters(U32 firstRange);

  void occupy(U32 slotIndex);
  void release(U32 slotIndex);

  /// The end of the highest range in use: a slot count that holds every occupied index.
  U64 largestOccupied() const;

 private:
  int rangeOf(U32 slotIndex) const;

  const int shift_;
  std::array<U32, 33> counts_{};
  /// Bit r is set while counts_[r] is not 0.
  U64 mask_ = 0;
};

}  // namespace Pelko
