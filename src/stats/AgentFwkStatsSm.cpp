/*
 * Copies the activity manager's figures into one entry, round after round, and writes it to a
 * mounted wrapper. The constructor makes the timer task, schedules it and then mounts the wrapper.
 * Each round that passes the checks in collectStats() ends by scheduling the next, also when
 * publishing raised a standard exception. Without an entity manager the rounds go on but write
 * nothing.
 */
#include "stats/AgentFwkStatsSm.h"

#include "platform/Kel/Define.h"
#include "platform/Kel/System.h"

// `function` must be a string literal, because it is joined to its neighbours: "collectStats" ends
// the text with "AgentFwkStatsSm::collectStats()". A traceHandle must be in scope where the macro
// is used.
#define TRACE_CALL(level, function) \
  KEL_TRACE(traceHandle, level, "void Agent::FwkStats::AgentFwkStatsSm::" function "()")

namespace Agent::FwkStats {
namespace {

constexpr U32 kTaskPriority = 2;
constexpr U8 kJitterPercent = 20;

// Takes the figures one by one into an entry of its own, stamped with the time at which the
// copying began. A new figure must be added here to be published.
StatsEntry entryOf(const Kel::ActivityManagerStatus& status) {
  StatsEntry entry;
  entry.timeStampIs(Kel::System::currentTime());
  entry.setMaxActivityName(status.maxActivityName());

  // Each of the two mount records is spread over three fields of the entry: time, mount name and
  // peer name.
  const auto& mount = status.maxMountStat();
  entry.maxMountStatTimeIs(mount.time);
  entry.setMaxMountStatMountName(mount.mountName);
  entry.setMaxMountStatPeerName(mount.peerName);
  const auto& remoteMount = status.maxRemoteMountStat();
  entry.maxRemoteMountStatTimeIs(remoteMount.time);
  entry.setMaxRemoteMountStatMountName(remoteMount.mountName);
  entry.setMaxRemoteMountStatPeerName(remoteMount.peerName);

  entry.avgMountTimeIs(status.avgMountTime());
  entry.avgRemoteMountTimeIs(status.avgRemoteMountTime());
  entry.mountCompleteCountIs(status.mountCompleteCount());
  entry.mountRequestCountIs(status.mountRequestCount());
  entry.mountRemoteCompleteCountIs(status.mountRemoteCompleteCount());
  entry.mountRemoteRequestCountIs(status.mountRemoteRequestCount());
  entry.kelElEntityRefCountIs(status.kelElEntityRefCount());
  entry.entityFlowOutVersionChangeCountIs(status.entityFlowOutVersionChangeCount());
  entry.activityMgrLoopCounterIs(status.activityMgrLoopCounter());
  entry.maxIOWaitTimeIs(status.maxIOWaitTime());
  entry.avgIOWaitTimeIs(status.avgIOWaitTime());
  entry.maxActivityTimeIs(status.maxActivityTime());
  entry.avgActivityTimeIs(status.avgActivityTime());
  entry.totalFlowOutCountIs(status.totalFlowOutCount());
  entry.currentFlowOutCountIs(status.currentFlowOutCount());
  entry.maxFdsPerCycleIs(status.maxFdsPerCycle());
  entry.avgFdsPerCycleIs(status.avgFdsPerCycle());
  entry.maxFlowOutCountIs(status.maxFlowOutCount());
  entry.avgFlowOutRunTimeIs(status.avgFlowOutRunTime());
  entry.maxFlowOutRunTimeIs(status.maxFlowOutRunTime());
  entry.avgCombinedFlowOutRunTimeIs(status.avgCombinedFlowOutRunTime());
  entry.maxCombinedFlowOutRunTimeIs(status.maxCombinedFlowOutRunTime());
  entry.totalFlowOutSkipTimeIs(status.totalFlowOutSkipTime());
  entry.maxActivitiesPerCycleIs(status.maxActivitiesPerCycle());
  entry.avgActivitiesPerCycleIs(status.avgActivitiesPerCycle());
  entry.maxActivityPrioIs(status.maxActivityPrio());
  entry.maxQueuedActivitiesPerCycleIs(status.maxQueuedActivitiesPerCycle());
  entry.avgQueuedActivitiesPerCycleIs(status.avgQueuedActivitiesPerCycle());
  return entry;
}

}  // namespace

KEL_DEFINE_TYPE(Agent::FwkStats::AgentFwkStatsSm);

AgentFwkStatsSm::AgentFwkStatsSm(const Kel::Ptr<KelPelko::EntityManager>& pelkoEntityManager,
                                 Kel::ActivityManagerStatus* activityMgrStatus,
                                 const Kel::Ptr<Olk::TaskScheduler>& scheduler,
                                 const Kel::String& agentName)
    : pelkoEntityManager_(pelkoEntityManager),
      activityMgrStatus_(activityMgrStatus),
      scheduler_(scheduler),
      agentName_(agentName) {
  // The task has to be set first, since scheduleCollectStats() does nothing without one.
  collectTaskIs(Kel::allocate<Olk::TimerTask>(scheduler, kTaskPriority, "FwkStatsCollector"));
  scheduleCollectStats();
  handleInitialized();
}

void AgentFwkStatsSm::handleInitialized() {
  TRACE_CALL(0, "handleInitialized");
  // The mount path ends in the agent's name: for an agent called "Foo" it is "FwkStats/Foo".
  if (pelkoEntityManager_) {
    KelPelko::MountInfo info(KelPelko::KelPelkoType::writer);
    info.collectionInfoIs({"stats", 1});
    wrapperIs(Kel::dynamicCast<StatsWrapper>(pelkoEntityManager_->doMount(
        Dravo::concat("FwkStats/", agentName_), StatsWrapper::_kelType.name, info)));
  } else {
    KEL_TRACE(traceHandle, 0, "No table entity manager: the framework statistics stay unpublished");
  }
  // Set with or without a wrapper, because collectStats() returns early, and schedules nothing,
  // until this is true.
  initializedIs(true);
}

void AgentFwkStatsSm::scheduleCollectStats() {
  TRACE_CALL(8, "scheduleCollectStats");
  if (collectTask()) collectTask()->scheduleTaskJitterUp(pollPeriod(), kJitterPercent);
}

// Schedules with the period as it now stands, instead of leaving that to the end of the next
// round.
void AgentFwkStatsSm::handlePollPeriod() {
  TRACE_CALL(8, "handlePollPeriod");
  scheduleCollectStats();
}

void AgentFwkStatsSm::collectStats() {
  TRACE_CALL(8, "collectStats");
  // Work is done only from within the running task. A call from elsewhere returns here and leaves
  // the schedule alone.
  if (!initialized() || !collectTask() || !collectTask()->taskCurrentlyRunning()) return;
  try {
    // The status is held by a plain pointer, which does not keep it alive: it must be null or
    // outlive this object's rounds.
    if (wrapper_ && activityMgrStatus_) wrapper_->statsIs(entryOf(*activityMgrStatus_));
  } catch (const std::exception& error) {
    KEL_TRACE(traceHandle, 0, "Cannot publish the framework statistics: ", error.what());
  }
  // Stands outside the try block, so that one failed write does not end the polling.
  scheduleCollectStats();
}

}  // namespace Agent::FwkStats
