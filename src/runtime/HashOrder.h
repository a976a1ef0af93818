// The order of both hash collections.
//
// Entries are sorted by their bit-reversed hash ("rhash"), then by key, and an entry's bucket is
// the top bits of its rhash. Doubling the buckets splits each in two and halving joins neighbours,
// so the order of the whole never depends on the number of buckets. An iterator therefore needs
// nothing but its last entry to find its place again, whatever has changed.

#pragma once

#include "base/Hash.h"
#include "base/Types.h"

namespace Kel {

constexpr U32 bitReverse(U32 word) { return Dravo::Util::reverse(word); }

/// The bucket of `rhash` among 2^log2Buckets.
constexpr U32 bucketIndex(U32 rhash, U32 log2Buckets) {
  return static_cast<U32>(U64{rhash} >> (32 - log2Buckets));
}

}  // namespace Kel
