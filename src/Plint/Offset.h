#pragma once

#include <iosfwd>

#include "base/Types.h"

namespace Plint {

/// A table has one slab file for each of this many size classes.
inline constexpr U32 kNumSlabs = 32;

/// Where a serialised value lies: the slab number in bits 0 to 4, the entry index above them.
class Offset {
 public:
  /// A slab has fewer entries than this, so no value lies at the all-ones offset.
  static constexpr U32 kIndexLimit = 1u << 27;

  /// No value.
  constexpr Offset() = default;
  constexpr Offset(U32 slab, U32 index) : word_(index * kNumSlabs + slab) {}

  constexpr U32 slab() const { return word_ % kNumSlabs; }
  constexpr U32 index() const { return word_ / kNumSlabs; }

  bool operator==(const Offset&) const = default;

 private:
  U32 word_ = 0xFFFFFFFF;
};
static_assert(sizeof(Offset) == 4);

std::ostream& operator<<(std::ostream& out, Offset offset);

}  // namespace Plint
