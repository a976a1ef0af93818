#pragma once

#include "agent/AgentGlobalConfigReactor.h"

namespace Vantrel {

#define VANTREL_AGENT_GLOBAL_CONFIG_DIR_REACTOR_ATTRS(ATTR)                                      \
  ATTR(Arg, 130, Kel::String, agentOrvelName, AgentOrvelName)                                    \
  ATTR(Input, 131, const Agent::GlobalConfigDir, agentConfigDir, AgentConfigDir,                 \
       KEL_ON_KEY(AgentGlobalConfig, handleAgentGlobalConfig)                                    \
           KEL_ON(AgentGlobalConfigkelImmediate, handleAgentGlobalConfig))                       \
  ATTR(Arg, 132, Kel::Ptr<Agent::Status>, agentStatus, AgentStatus)                              \
  ATTR(Arg, 133, const CAgent*, agent, Agent)                                                    \
  ATTR(Owned, 134, AgentGlobalConfigReactor, agentGlobalConfigReactor, AgentGlobalConfigReactor) \
  ATTR(Function, 135, handleAgentGlobalConfig, void(const Kel::Name&))                           \
  ATTR(Value, 136, bool, initialized, Initialized)                                               \
  ATTR(Function, 137, handleInitialized)

/// Keeps a reactor on the agent's own settings for as long as the directory holds any.
class AgentGlobalConfigDirReactor : public Kel::Reactor {
  KEL_REACTOR(AgentGlobalConfigDirReactor, VANTREL_AGENT_GLOBAL_CONFIG_DIR_REACTOR_ATTRS)
  KEL_CONSTRUCTOR(agentOrvelName, agentConfigDir, agentStatus, agent)
  static constexpr bool kelExclusive = true;  // Like the reactor that it owns.

  AgentGlobalConfigDirReactor(Kel::String agentOrvelName,
                              const Kel::Ptr<const Agent::GlobalConfigDir>& configDir,
                              Kel::Ptr<Agent::Status> status, const CAgent* agent);

  void handleAgentGlobalConfig();
  void handleAgentGlobalConfig(const Kel::Name& key);
  void handleInitialized();
};

}  // namespace Vantrel
