#pragma once

#include "base/Exception.h"
#include "base/Types.h"

namespace Mem {

/// The value that a lookup returned has since been replaced or removed.
DRAVO_EXCEPTION(VersionMismatchException);

/// The part of an anchor that survives a remap, for a caller to keep and compare.
struct CacheVersionAnchor {
  static constexpr U32 kUnset = 0xFFFFFFFE;

  U32 state = 0;
  U32 offset = kUnset;

  bool operator==(const CacheVersionAnchor&) const = default;
};

/// Remembers a state word of a mapping as a lookup saw it, so that the caller can ask later whether
/// the value still stands. Its owner calls rebase() whenever the mapping moves or shrinks.
struct VersionAnchor {
  static constexpr U32 kUnset = CacheVersionAnchor::kUnset;
  /// The word no longer exists.
  static constexpr U32 kNoSlot = 0xFFFFFFFF;

  U32 state = 0;
  /// Of the word, in bytes from `base`.
  U32 offset = kUnset;
  const void* base = nullptr;

  /// An anchor on `word`, which lies in the mapping at `base` and was seen to hold `state`.
  static VersionAnchor at(const void* base, const U32& word, U32 state) {
    const auto distance = reinterpret_cast<const char*>(&word) - static_cast<const char*>(base);
    return {state, static_cast<U32>(distance), base};
  }

  /// Follows the mapping, which now has `size` bytes at `newBase` (0 and null once it is gone). A
  /// word that was cut off counts as changed.
  void rebase(const void* newBase, U64 size);

  /// Throws VersionMismatchException if the word has changed. The anchor must have been set.
  void validate() const;

  CacheVersionAnchor cacheAnchor() const { return {state, offset}; }
};

}  // namespace Mem
