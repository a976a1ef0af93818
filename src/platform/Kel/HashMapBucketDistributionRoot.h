#pragma once

#include "platform/Kel/Kit.h"
#include "runtime/HashMapDistribution.h"

namespace Kel {

#define KEL_HASH_MAP_DISTRIBUTION_ROOT_ATTRS(ATTR) \
  ATTR(Value, 258, U32, bucketSizeThreshold, BucketSizeThreshold)

/// The singleton that keeps the process's setting for hashMapSnapshot().
class HashMapBucketDistributionRoot : public Entity {
  KEL_ENTITY(HashMapBucketDistributionRoot, KEL_HASH_MAP_DISTRIBUTION_ROOT_ATTRS)

  Ptr<HashMapBucketDistributionColl> snapshot() const {
    return hashMapSnapshot(bucketSizeThreshold_);
  }
};

}  // namespace Kel
