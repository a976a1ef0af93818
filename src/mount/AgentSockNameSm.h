#pragma once

#include "entities/AgentStatus.h"
#include "platform/Kel/AttrLog/ConnectionDir.h"
#include "platform/Kel/Kit.h"

namespace Vantrel {

#define VANTREL_AGENT_SOCK_NAME_SM_ATTRS(ATTR)                                               \
  ATTR(Arg, 130, Kel::String, sysname, Sysname)                                              \
  ATTR(Arg, 131, Kel::Ptr<Agent::Status>, agentStatus, AgentStatus)                          \
  ATTR(Input, 132, const Kel::NboAttrLog::ConnectionDir, entityLogManager, EntityLogManager, \
       KEL_ON(ListenDomainSock, handleListenDomainSock))                                     \
  ATTR(Function, 133, handleListenDomainSock)                                                \
  ATTR(Function, 134, handleInitialized)

/// Shows in an agent's status the name of the socket on which its process serves mounts to others.
/// A process has one such socket. If it has no name yet, it is named after this agent.
class AgentSockNameSm : public Kel::Reactor {
  KEL_REACTOR(AgentSockNameSm, VANTREL_AGENT_SOCK_NAME_SM_ATTRS)
  KEL_CONSTRUCTOR(sysname, agentStatus)

  AgentSockNameSm(Kel::String sysname, Kel::Ptr<Agent::Status> status);

  void handleListenDomainSock();
  void handleInitialized();
};

}  // namespace Vantrel
