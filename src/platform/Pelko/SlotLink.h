// All entries of a table form one list, sorted by the reversed bits of their keys' hashes. The
// buckets cut it into runs, so doubling or halving their number moves no entry. Buckets and slots
// alike begin with a link, which leads to the run's next slot or ends the run.

#pragma once

#include <bit>

#include "base/Hash.h"
#include "platform/Mem/Atomics.h"

namespace Pelko {

struct alignas(8) SlotLink {
  /// Set in a `ref` that ends a run; the other bits name the bucket whose run follows.
  static constexpr U32 kTerminatorBit = 0x80000000;
  /// Ends the last run, and the list of free slots.
  static constexpr U32 kEnd = 0xFFFFFFFF;
  static constexpr U32 kVersionStep = 4;

  U32 version = 0;
  U32 ref = kEnd;

  /// Both halves as of one moment. Acquire: pairs with setRefAtomic().
  SlotLink load() const { return Mem::Atomics::loadPair(*this); }

  /// Writer only: one store that also advances the version. Release: publishes what it leads to.
  void setRefAtomic(U32 newRef) {
    Mem::Atomics::storePair(*this, {version + kVersionStep, newRef});
  }

  static constexpr bool isTerminator(U32 ref) { return ref & kTerminatorBit; }
  /// The terminator that continues at `bucket`.
  static constexpr U32 toBucket(U32 bucket) { return kTerminatorBit | bucket; }
  /// The slot or the bucket that `ref` names.
  static constexpr U32 indexOf(U32 ref) { return ref & ~kTerminatorBit; }

  bool operator==(const SlotLink&) const = default;
};
static_assert(sizeof(SlotLink) == 8);

/// The bucket whose run follows that of `bucket`, among a power of two; 0 after the last.
constexpr U32 successorBucket(U32 bucket, U32 numBuckets) {
  const auto step = static_cast<U32>(U64{1} << (32 - std::countr_zero(numBuckets)));
  return Dravo::Util::reverse(Dravo::Util::reverse(bucket) + step);
}

/// What ends the run of `bucket`.
constexpr U32 terminatorOf(U32 bucket, U32 numBuckets) {
  return bucket == numBuckets - 1 ? SlotLink::kEnd
                                  : SlotLink::toBucket(successorBucket(bucket, numBuckets));
}

}  // namespace Pelko
