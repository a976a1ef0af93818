/*
 * Sorts slot indexes into power-of-two ranges and keeps a bit for each range in use.
 */
#include "Pelko/shadow/SlotCounters.h"

#include <bit>

namespace Pelko {

SlotCounters::SlotCounters(U32 firstRange)
    : shift_(static_cast<int>(std::bit_width(firstRange >> 1))) {}

int SlotCounters::rangeOf(U32 slotIndex) const {
  return static_cast<int>(std::bit_width(slotIndex >> shift_));
}

void SlotCounters::occupy(U32 slotIndex) {
  const int range = rangeOf(slotIndex);
  ++counts_[range];
  mask_ |= U64{1} << range;
}

void SlotCounters::release(U32 slotIndex) {
  const int range = rangeOf(slotIndex);
  if (--counts_[range] == 0) mask_ &= ~(U64{1} << range);
}

// With a first range of 8, index 20 lies in range 2, so the end is 4 << 3 = 32; an empty mask
// gives 0.
U64 SlotCounters::largestOccupied() const { return std::bit_floor(mask_) << shift_; }

}  // namespace Pelko
