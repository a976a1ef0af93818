/*
 * Publishes one record of bucket figures for each hash-map type in a snapshot, in rounds driven by
 * a timer task. The constructor schedules the task, then mounts the target and fetches the
 * distribution root. collectStats() hands each type to publish(), which deals with its own
 * standard exceptions, so that one type's failure does not hold up the rest.
 */
#include "stats/AgentHashMapStatsSm.h"

#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

#define TRACE_CALL(function) \
  KEL_TRACE(traceHandle, 8, "void Agent::HashMapStats::AgentHashMapStatsSm::" function "()")

namespace Agent::HashMapStats {
namespace {

constinit Kel::TraceHandle traceHandle("AgentHashMapStats");

constexpr U32 kTaskPriority = 2;
constexpr U8 kJitterPercent = 5;
constexpr U32 kTableSize = 1024;
constexpr U32 kBucketSizeThreshold = 8;

}  // namespace

KEL_DEFINE_TYPE(Agent::HashMapStats::AgentHashMapStatsSm);

AgentHashMapStatsSm::AgentHashMapStatsSm(
    const Kel::Ptr<KelPelko::EntityManager>& pelkoEntityManager,
    const Kel::Ptr<Olk::TaskScheduler>& scheduler, const Kel::String& agentName)
    : pelkoEntityManager_(pelkoEntityManager), scheduler_(scheduler), agentName_(agentName) {
  // Must come before scheduleCollectStats(), which skips a missing task.
  collectTaskIs(Kel::allocate<Olk::TimerTask>(scheduler, kTaskPriority, "HashMapStatsCollector"));
  scheduleCollectStats();
  handleInitialized();
}

void AgentHashMapStatsSm::handleInitialized() {
  TRACE_CALL("handleInitialized");
  if (pelkoEntityManager_) {
    KelPelko::MountInfo info(KelPelko::KelPelkoType::writer);
    info.collectionInfoIs({"buckets", kTableSize});
    hashMapStatsIs(Kel::dynamicCast<HashMapStats>(pelkoEntityManager_->doMount(
        Dravo::concat("HashMapStats/", agentName_), HashMapStats::_kelType.name, info)));
  } else {
    KEL_TRACE(traceHandle, 0, "No table entity manager: the hash-map statistics stay unpublished");
  }
  distributionRootIs(Kel::Entity::singleton<Kel::HashMapBucketDistributionRoot>());
  // The root is a singleton, so this threshold holds for whoever else uses it in the process.
  distributionRoot_->bucketSizeThresholdIs(kBucketSizeThreshold);
  initializedIs(true);
}

void AgentHashMapStatsSm::scheduleCollectStats() {
  TRACE_CALL("scheduleCollectStats");
  if (collectTask()) collectTask()->scheduleTaskJitterUp(pollPeriod(), kJitterPercent);
}

void AgentHashMapStatsSm::handlePollPeriod() {
  TRACE_CALL("handlePollPeriod");
  scheduleCollectStats();
}

void AgentHashMapStatsSm::collectStats() {
  TRACE_CALL("collectStats");
  // Returning here schedules nothing: only a round run by the task itself leads to the next one.
  if (!initialized() || !collectTask() || !collectTask()->taskCurrentlyRunning()) return;
  if (hashMapStats_ && distributionRoot_) {
    // Covers the snapshot as a whole: if it cannot be taken, this round publishes nothing, and the
    // next is still scheduled below.
    try {
      const auto snapshot = distributionRoot_->snapshot();
      for (const auto& type : snapshot->hashMapType) publish(type.key, type.value);
    } catch (const std::exception& error) {
      KEL_TRACE(traceHandle, 0, "Cannot take the hash-map statistics: ", error.what());
    }
  }
  scheduleCollectStats();
}

void AgentHashMapStatsSm::publish(const Kel::String& typeName,
                                  const Kel::HashMapBucketDistribution& figures) {
  try {
    // The hash of a name is the same in every process, so a type keeps its key when the agent
    // restarts.
    BucketStats stats(typeName.hash(), figures.typeCount);
    stats.typeNameIs(typeName);
    for (const auto& length : figures.distribution) {
      // The current size is the next free index. Lengths 0 and 3 go to the indexes 0 and 1, so a
      // position is not a length; each entry carries its own.
      stats.distributionIs(stats.distribution().size(),
                           distributionEntry(length.key, length.value));
    }
    hashMapStats_->bucketsIs(stats);
  } catch (const std::exception& error) {
    KEL_TRACE(traceHandle, 0, "Cannot publish the statistics of ", typeName, ": ", error.what());
  }
}

}  // namespace Agent::HashMapStats
