#pragma once

#include <algorithm>

#include "Plint/Offset.h"
#include "base/Assert.h"

namespace Plint {

/// Divides the lengths 1 to `maxValueSize` into 32 classes of equal width, one for each slab.
class LinearSizeConfig {
 public:
  constexpr explicit LinearSizeConfig(U32 maxValueSize)
      : maxValueSize_(maxValueSize), width_((maxValueSize + kNumSlabs - 1) / kNumSlabs) {}

  /// The slab for a payload of `size` bytes, which is not 0.
  U32 sizeToIndex(U32 size) const {
    DRAVO_ASSERT(size <= maxValueSize_, "Unhandled allocation size: ", size);
    return (size - 1) / width_;
  }

  constexpr U32 maxPayloadSize(U32 slab) const {
    return std::min((slab + 1) * width_, maxValueSize_);
  }

 private:
  U32 maxValueSize_;
  U32 width_;
};

}  // namespace Plint
