/*
 * Declares the reactor that publishes one set of framework figures per polling round. Its
 * attribute list holds what the constructor is given, the wrapper that the figures are written to,
 * and the attributes that it shares with the other collector.
 */
#pragma once

#include "platform/Kel/ActivityManagerStatus.h"
#include "stats/Collector.h"
#include "stats/FwkStats.h"

namespace Agent::FwkStats {

#define AGENT_FWK_STATS_SM_ATTRS(ATTR)                                                      \
  ATTR(Arg, 130, Kel::Ptr<KelPelko::EntityManager>, pelkoEntityManager, PelkoEntityManager) \
  ATTR(Arg, 131, Kel::ActivityManagerStatus*, activityMgrStatus, ActivityMgrStatus)         \
  ATTR(Arg, 132, Kel::Ptr<Olk::TaskScheduler>, scheduler, Scheduler)                        \
  ATTR(Arg, 133, Kel::String, agentName, AgentName)                                         \
  ATTR(Value, 134, Kel::Ptr<StatsWrapper>, wrapper, Wrapper)                                \
  STATS_COLLECTOR_ATTRS(ATTR)

/// Publishes the figures of the process's event loop and attribute logs.
class AgentFwkStatsSm : public Kel::Reactor {
  // The names in KEL_CONSTRUCTOR stand in the order of the constructor's parameters.
  KEL_REACTOR(AgentFwkStatsSm, AGENT_FWK_STATS_SM_ATTRS)
  KEL_CONSTRUCTOR(pelkoEntityManager, activityMgrStatus, scheduler, agentName)

  AgentFwkStatsSm(const Kel::Ptr<KelPelko::EntityManager>& pelkoEntityManager,
                  Kel::ActivityManagerStatus* activityMgrStatus,
                  const Kel::Ptr<Olk::TaskScheduler>& scheduler, const Kel::String& agentName);

  // Does nothing unless the collecting task is running.
  void collectStats();
  void scheduleCollectStats();
  void handlePollPeriod();
  // Called at the end of the constructor; collectStats() does no work before it.
  void handleInitialized();
};

}  // namespace Agent::FwkStats
