#include "agent/AgentGlobalConfigDirReactor.h"

#include "agent/Trace.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Vantrel::AgentGlobalConfigDirReactor);

namespace Vantrel {

AgentGlobalConfigDirReactor::AgentGlobalConfigDirReactor(
    Kel::String agentOrvelName, const Kel::Ptr<const Agent::GlobalConfigDir>& configDir,
    Kel::Ptr<Agent::Status> status, const CAgent* agent)
    : agentOrvelName_(std::move(agentOrvelName)), agentStatus_(std::move(status)), agent_(agent) {
  agentConfigDirIs(configDir);
  handleInitialized();
}

void AgentGlobalConfigDirReactor::handleInitialized() {
  AGENT_TRACE(8, "void Vantrel::AgentGlobalConfigDirReactor::handleInitialized()");
  initializedIs(true);
  handleAgentGlobalConfig();
}

void AgentGlobalConfigDirReactor::handleAgentGlobalConfig() {
  if (!initialized()) return;
  AGENT_TRACE(8, "void Vantrel::AgentGlobalConfigDirReactor::handleAgentGlobalConfig()");
  handleAgentGlobalConfig(agentOrvelName());
}

void AgentGlobalConfigDirReactor::handleAgentGlobalConfig(const Kel::Name& key) {
  if (!initialized()) return;
  AGENT_TRACE(8, "void Vantrel::AgentGlobalConfigDirReactor::handleAgentGlobalConfig(Kel::Name)");
  if (key != agentOrvelName()) return;
  const auto configDir = agentConfigDir();
  if (const Agent::GlobalConfig* config = configDir ? configDir->agentGlobalConfig(key) : nullptr) {
    agentGlobalConfigReactorIs(config, agentStatus(), agent());
  } else {
    agentGlobalConfigReactorDel();
  }
}

}  // namespace Vantrel
