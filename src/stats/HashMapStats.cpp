/*
 * Registers the types of the hash map table and gives BucketStats its form, the fields in
 * attribute order with no trace, and a text that shows the type name and count.
 */
#include "stats/HashMapStats.h"

#include "platform/Kel/Define.h"

namespace Agent::HashMapStats {

KEL_DEFINE_TYPE(Agent::HashMapStats::NameIndex);
KEL_DEFINE_TYPE(Agent::HashMapStats::HashMapStats);
KEL_DEFINE_TYPE(Agent::HashMapStats::Key);
KEL_DEFINE_TYPE(Agent::HashMapStats::DistributionIndex);
KEL_DEFINE_TYPE(Agent::HashMapStats::BucketStats);

STATS_DEFINE_FORM(BucketStats, kelFields(), STATS_NO_TRACE)

Kel::String BucketStats::pelkoString() const {
  return Dravo::concat("[", typeName(), ",", typeCount_, "]");
}

}  // namespace Agent::HashMapStats
