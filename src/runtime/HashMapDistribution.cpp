/*
 * Groups the live hash maps by their dynamic type and tallies, for each type, its maps and the
 * lengths of their buckets.
 */
#include "runtime/HashMapDistribution.h"

#include <typeindex>
#include <unordered_map>

#include "runtime/Allocate.h"
#include "runtime/LiveHashMap.h"
#include "runtime/ValueText.h"

namespace Kel {

Ptr<HashMapBucketDistributionColl> hashMapSnapshot(U32 bucketSizeThreshold) {
  auto snapshot = allocate<HashMapBucketDistributionColl>();
  // Spares demangling a name for every map.
  std::unordered_map<std::type_index, HashMapBucketDistribution*> figuresByType;

  LiveHashMap::forEach([&](const LiveHashMap& map) {
    HashMapBucketDistribution*& figures = figuresByType[typeid(map)];
    if (!figures) figures = &snapshot->hashMapType.memberIs(demangle(typeid(map)));
    ++figures->typeCount;

    const U32 buckets = map.bucketCount();
    // Leaves only the lambda, so the walk goes on. Bucket lengths 0, 2, 0 and 1 count two under 0
    // and one each under 1 and 2.
    if (buckets < bucketSizeThreshold) return;
    for (U32 i = 0; i < buckets; ++i) ++figures->distribution.memberIs(map.bucketLength(i));
  });
  return snapshot;
}

}  // namespace Kel
