#pragma once

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/Clock.h"

namespace Vantrel {

#define VANTREL_AGENT_SSO_READY_MONITOR_ATTRS(ATTR)                                  \
  ATTR(Arg, 130, Kel::Ptr<Agent::Status>, agentStatus, AgentStatus)                  \
  ATTR(Derived, 131, name)                                                           \
  ATTR(Arg, 132, CAgent*, agent, Agent)                                              \
  ATTR(Input, 133, const Kel::Clock, clock, Clock, KEL_ON(Time, handleClockTimeout)) \
  ATTR(Function, 134, handleClockTimeout)                                            \
  ATTR(Value, 135, bool, initialized, Initialized)                                   \
  ATTR(Function, 136, handleInitialized)

/// Waits until an agent is warm, has all its mounts and knows its redundancy status. It then marks
/// the agent ready, lifts its switchover guard, and removes itself.
class AgentSsoReadyMonitor : public Kel::Reactor {
  KEL_REACTOR(AgentSsoReadyMonitor, VANTREL_AGENT_SSO_READY_MONITOR_ATTRS)
  KEL_CONSTRUCTOR(agentStatus, agent, clock)

  AgentSsoReadyMonitor(Kel::Ptr<Agent::Status> status, CAgent* agent,
                       const Kel::Ptr<const Kel::Clock>& clock);

  Kel::Name name() const { return Kel::nameOf(agentStatus()); }

  void handleClockTimeout();
  void handleInitialized();

 private:
  void declareReady();
};

/// Whether the cell stands by for a stateful switchover (SSO), in which its agents, running
/// already, take over from their active peers.
inline bool isSsoStandby(const Redundancy::RedundancyStatus& status) {
  return status.mode() == Redundancy::redundancyModeStandby &&
         status.protocol() == Redundancy::redundancyProtocolSso;
}

}  // namespace Vantrel
