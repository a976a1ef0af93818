#pragma once

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Clock.h"

namespace Vantrel {

#define VANTREL_AGENT_WARMUP_REPORT_REACTOR_ATTRS(ATTR)                              \
  ATTR(Input, 130, const Agent::Config, agentConfig, AgentConfig,                    \
       KEL_ON(WarmupReportRequest, handleAgentConfigWarmupRequest))                  \
  ATTR(Derived, 131, name)                                                           \
  ATTR(Arg, 132, Kel::Ptr<Agent::Status>, agentStatus, AgentStatus)                  \
  ATTR(Arg, 133, CAgent*, agent, Agent)                                              \
  ATTR(Function, 134, handleAgentConfigWarmupRequest)                                \
  ATTR(Input, 135, const Kel::Clock, clock, Clock, KEL_ON(Time, handleClockTimeout)) \
  ATTR(Function, 136, handleClockTimeout)                                            \
  ATTR(Effect, 137, double, warmupWarningInterval, WarmupWarningInterval,            \
       handleWarmupWarningInterval)                                                  \
  ATTR(Value, 138, double, warmupRequest, WarmupRequest)                             \
  ATTR(Value, 139, double, nextWarningTime, NextWarningTime)                         \
  ATTR(Value, 140, bool, warned, Warned)                                             \
  ATTR(Function, 141, handleWarmupWarningInterval)                                   \
  ATTR(Value, 142, bool, initialized, Initialized)                                   \
  ATTR(Function, 143, handleInitialized)

/// Answers a request for a warm-up report, as soon as the agent has started and is warm, by copying
/// the request into the agent's status. Until then it logs a warning at every interval.
///
/// `warmupRequest` is the latest request taken up, and `nextWarningTime` is 0 before the first.
/// `warned` holds from a warning to the next report, whatever requests come between.
class AgentWarmupReportReactor : public Kel::Reactor {
  KEL_REACTOR(AgentWarmupReportReactor, VANTREL_AGENT_WARMUP_REPORT_REACTOR_ATTRS)
  KEL_CONSTRUCTOR(activityConfig, agentConfig, agentStatus, agent, clock, warmupWarningInterval)

  /// The handlers run on `activity`.
  AgentWarmupReportReactor(const Kel::Ptr<Kel::ActivityConfig>& activity,
                           const Kel::Ptr<const Agent::Config>& config,
                           Kel::Ptr<Agent::Status> status, CAgent* agent,
                           const Kel::Ptr<const Kel::Clock>& clock, double warningInterval);

  /// Another interval is no reason to replace the reactor.
  void kelAdopt(const Kel::Ptr<Kel::ActivityConfig>&, const Kel::Ptr<const Agent::Config>&,
                const Kel::Ptr<Agent::Status>&, CAgent*, const Kel::Ptr<const Kel::Clock>&,
                double warningInterval) {
    warmupWarningIntervalIs(warningInterval);
  }

  Kel::Ptr<Kel::ActivityConfig> activityConfig() const {
    return Kel::staticCast<Kel::ActivityConfig>(kelFwkActivity());
  }
  Kel::Name name() const { return Kel::nameOf(agentConfig()); }

  void handleAgentConfigWarmupRequest();
  void handleClockTimeout();
  void handleWarmupWarningInterval();
  void handleInitialized();

 private:
  void restartWarningInterval();
  void warn();
  void report();
  void logDelayedMounts() const;
};

}  // namespace Vantrel
