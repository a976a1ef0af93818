#pragma once

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"

namespace Vantrel {

#define VANTREL_AGENT_PING_REQUEST_REACTOR_ATTRS(ATTR)                                \
  ATTR(Input, 130, const Agent::PingRequest, agentPingRequest, AgentPingRequest,      \
       KEL_ON(PingRequest, handlePingRequest))                                        \
  ATTR(Arg, 131, Kel::Ptr<Agent::PingResponse>, agentPingResponse, AgentPingResponse) \
  ATTR(Derived, 132, name)                                                            \
  ATTR(Arg, 133, CAgent*, agent, Agent)                                               \
  ATTR(Function, 134, handlePingRequest)                                              \
  ATTR(Value, 135, bool, initialized, Initialized)                                    \
  ATTR(Function, 136, handleInitialized)

/// Answers each liveness probe with the time at which the agent's event loop got to it.
class AgentPingRequestReactor : public Kel::Reactor {
  KEL_REACTOR(AgentPingRequestReactor, VANTREL_AGENT_PING_REQUEST_REACTOR_ATTRS)
  KEL_CONSTRUCTOR(agentPingRequest, agentPingResponse, agent)

  AgentPingRequestReactor(const Kel::Ptr<const Agent::PingRequest>& request,
                          Kel::Ptr<Agent::PingResponse> response, CAgent* agent);

  Kel::Name name() const { return Kel::nameOf(agentPingResponse()); }

  void handlePingRequest();
  void handleInitialized();
};

}  // namespace Vantrel
