#pragma once

#include "platform/Kel/HashMapBucketDistributionRoot.h"
#include "stats/Collector.h"
#include "stats/HashMapStats.h"

namespace Agent::HashMapStats {

#define AGENT_HASH_MAP_STATS_SM_ATTRS(ATTR)                                                 \
  ATTR(Arg, 130, Kel::Ptr<KelPelko::EntityManager>, pelkoEntityManager, PelkoEntityManager) \
  ATTR(Arg, 131, Kel::Ptr<Olk::TaskScheduler>, scheduler, Scheduler)                        \
  ATTR(Arg, 132, Kel::String, agentName, AgentName)                                         \
  ATTR(Value, 133, Kel::Ptr<HashMapStats>, hashMapStats, HashMapStats)                      \
  ATTR(Value, 134, Kel::Ptr<Kel::HashMapBucketDistributionRoot>, distributionRoot,          \
       DistributionRoot)                                                                    \
  STATS_COLLECTOR_ATTRS(ATTR)

/// Publishes the bucket distribution of each type of hash map in the process. It only writes: a
/// type that vanishes keeps its last value, and names with equal hashes share a key.
class AgentHashMapStatsSm : public Kel::Reactor {
  KEL_REACTOR(AgentHashMapStatsSm, AGENT_HASH_MAP_STATS_SM_ATTRS)
  KEL_CONSTRUCTOR(pelkoEntityManager, scheduler, agentName)

  AgentHashMapStatsSm(const Kel::Ptr<KelPelko::EntityManager>& pelkoEntityManager,
                      const Kel::Ptr<Olk::TaskScheduler>& scheduler, const Kel::String& agentName);

  void collectStats();
  void scheduleCollectStats();
  void handlePollPeriod();
  void handleInitialized();

 private:
  void publish(const Kel::String& typeName, const Kel::HashMapBucketDistribution& figures);
};

}  // namespace Agent::HashMapStats
