// The table in which an agent publishes how its hash maps spread their entries.

#pragma once

#include "KelPelko/Table.h"
#include "stats/Record.h"

namespace Agent::HashMapStats {

#define HASH_MAP_STATS_KEY_ATTRS(ATTR) ATTR(Field, 2, U32, value, Value) ATTR(Function, 3, hash)

/// The hash of a type name.
class Key {
  KEL_VALUE_TYPE(Key, HASH_MAP_STATS_KEY_ATTRS)
  Key(U32 value = 0) : value_(value) {}
  U32 hash() const { return value_; }
};

STATS_INDEX(NameIndex, 1023);
STATS_INDEX(DistributionIndex, 65535);
using NameArray = Record::Array<U8, NameIndex>;
using DistributionArray = Record::Array<U32, DistributionIndex>;

/// A bucket length in the top 12 bits, and how many buckets have it in the other 20. Both saturate.
constexpr U32 distributionEntry(U32 bucketLength, U32 buckets) {
  return std::min(bucketLength, 0xfffu) << 20 | std::min(buckets, 0xfffffu);
}

#define BUCKET_STATS_ATTRS(ATTR)                                \
  ATTR(Field, 2, Key, key, Key)                                 \
  ATTR(Field, 3, U64, typeCount, TypeCount)                     \
  ATTR(Array, 4, NameArray, name, Name)                         \
  ATTR(Array, 5, DistributionArray, distribution, Distribution) \
  ATTR(Derived, 6, typeName)                                    \
  STATS_RECORD_ATTRS(ATTR, 7)

/// The figures of all maps of one type, by rising bucket length. Its form is its fields in order.
class BucketStats {
  KEL_VALUE_TYPE(BucketStats, BUCKET_STATS_ATTRS)
  KEL_CONSTRUCTOR(key, typeCount)
  STATS_RECORD(263188)

  explicit BucketStats(Key key = 0, U64 typeCount = 0) : key_(key), typeCount_(typeCount) {}

  Kel::String typeName() const { return name_.text(); }
  /// Raises the range error for more than 1023 characters.
  void typeNameIs(const Kel::String& name) { name_.textIs(name); }
};

#define HASH_MAP_STATS_ATTRS(ATTR)                     \
  ATTR(Table, 258, Key, BucketStats, buckets, Buckets) \
  ATTR(Function, 259, bucketsControl)

/// Mounted at "HashMapStats/" and the agent's name.
class HashMapStats : public Kel::Entity {
  KEL_ENTITY(HashMapStats, HASH_MAP_STATS_ATTRS)
  void handleParent(const Kel::Ptr<Kel::Entity>&) override { buckets_.handleParent(); }
};

inline constexpr Kel::Factory<HashMapStats> hashMapStatsFactory;

}  // namespace Agent::HashMapStats
