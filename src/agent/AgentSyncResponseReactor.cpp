#include "agent/AgentSyncResponseReactor.h"

#include "agent/Trace.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Vantrel::AgentSyncResponseReactor);

namespace Vantrel {
namespace {

Kel::String roundText(const Kel::Ptr<const Agent::SyncConfig>& config) {
  return config ? Kel::valueToStrep(config->syncRequestRound()) : "N/A";
}

}  // namespace

AgentSyncResponseReactor::AgentSyncResponseReactor(
    Kel::Ptr<const Agent::SyncConfig> config, Kel::Ptr<const Agent::SyncConfig> configOrvel,
    const Kel::Ptr<const Agent::SyncStatusRoot>& statusRoot, CAgent* agent)
    : agentSyncConfig_(std::move(config)),
      agentSyncConfigOrvel_(std::move(configOrvel)),
      agent_(agent) {
  agentSyncStatusRootIs(statusRoot);
  handleSyncStatusRoot();
}

void AgentSyncResponseReactor::handleSyncStatusRoot() {
  const auto root = agentSyncStatusRoot();
  agentSyncStatusIs(root ? root->status(agent()->agentOrvelName()) : nullptr);
}

void AgentSyncResponseReactor::handleSyncResponse() {
  const auto status = agentSyncStatus();
  if (!status) {
    AGENT_TRACE(7, "handleSyncResponse no sync status");
    return;
  }
  const U32 round = agentSyncConfig()->syncRequestRound();
  AGENT_TRACE(7, "handleSyncResponse ", status->name(), " ", round, " ",
              roundText(agentSyncConfigOrvel()), " ", status->syncResponseRound());
  if (round != 0 && status->syncResponseRound() == round) agent()->handleFlushEntityLogComplete();
}

}  // namespace Vantrel
