#pragma once

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"

namespace Vantrel {

#define VANTREL_AGENT_SYNC_RESPONSE_REACTOR_ATTRS(ATTR)                                         \
  ATTR(Arg, 130, Kel::Ptr<const Agent::SyncConfig>, agentSyncConfig, AgentSyncConfig)           \
  ATTR(Arg, 131, Kel::Ptr<const Agent::SyncConfig>, agentSyncConfigOrvel, AgentSyncConfigOrvel) \
  ATTR(Input, 132, const Agent::SyncStatusRoot, agentSyncStatusRoot, AgentSyncStatusRoot,       \
       KEL_ON_ANY_KEY(Status, handleSyncStatusRoot))                                            \
  ATTR(Arg, 133, CAgent*, agent, Agent)                                                         \
  ATTR(Function, 134, handleSyncStatusRoot)                                                     \
  ATTR(Input, 135, const Agent::SyncStatus, agentSyncStatus, AgentSyncStatus,                   \
       KEL_ON(SyncResponseRound, handleSyncResponse) KEL_REPLAY(Always))                        \
  ATTR(Function, 136, handleSyncResponse)

/// Tells an agent when the state database has answered the flush barrier's current round. Any other
/// answer is to an earlier round, or to an earlier run of the agent.
class AgentSyncResponseReactor : public Kel::Reactor {
  KEL_REACTOR(AgentSyncResponseReactor, VANTREL_AGENT_SYNC_RESPONSE_REACTOR_ATTRS)
  KEL_CONSTRUCTOR(agentSyncConfig, agentSyncConfigOrvel, agentSyncStatusRoot, agent)

  /// `configOrvel` is only traced, and may be null.
  AgentSyncResponseReactor(Kel::Ptr<const Agent::SyncConfig> config,
                           Kel::Ptr<const Agent::SyncConfig> configOrvel,
                           const Kel::Ptr<const Agent::SyncStatusRoot>& statusRoot, CAgent* agent);

  /// Follows the agent's entry, which may come, go or be replaced at any time.
  void handleSyncStatusRoot();
  void handleSyncResponse();
};

}  // namespace Vantrel
