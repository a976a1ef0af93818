// How the live hash maps of this process spread their entries over their buckets.

#pragma once

#include "base/Types.h"
#include "runtime/PtrInterface.h"
#include "runtime/RbTreeMap.h"
#include "runtime/String.h"

namespace Kel {

/// The figures of all maps of one type.
struct HashMapBucketDistribution {
  /// How many maps there are.
  U32 typeCount = 0;
  /// For each bucket length, 0 included, the number of buckets that have it.
  RbTreeMap<U32, U32> distribution;
};

/// The figures at one moment, by type name.
struct HashMapBucketDistributionColl : PtrInterface {
  RbTreeMap<String, HashMapBucketDistribution> hashMapType;
};

/// Walks every bucket of every live map, so no other thread may be using one. A map with fewer than
/// `bucketSizeThreshold` buckets says little about its hash: it is counted, but its buckets are
/// not.
Ptr<HashMapBucketDistributionColl> hashMapSnapshot(U32 bucketSizeThreshold);

}  // namespace Kel
