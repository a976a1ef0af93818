#include "agent/AgentPingRequestReactor.h"

#include "agent/Trace.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/System.h"

KEL_DEFINE_TYPE(Vantrel::AgentPingRequestReactor);

namespace Vantrel {

AgentPingRequestReactor::AgentPingRequestReactor(const Kel::Ptr<const Agent::PingRequest>& request,
                                                 Kel::Ptr<Agent::PingResponse> response,
                                                 CAgent* agent)
    : agentPingResponse_(std::move(response)), agent_(agent) {
  agentPingRequestIs(request);
  handleInitialized();
}

void AgentPingRequestReactor::handleInitialized() {
  initializedIs(true);
  handlePingRequest();
}

void AgentPingRequestReactor::handlePingRequest() {
  AGENT_TRACE(7, "handlePingRequest");
  if (!initialized()) return;
  const double request = agentPingRequest()->pingRequest();
  if (request == 0 || request < agentPingResponse()->pingResponse()) return;
  AGENT_TRACE(7, name(), ": Received ping request ", Kel::System::currentTime() - request,
              " seconds after it was issued (which was ", request, ")");
  agentPingResponse()->pingResponseIs(Kel::System::currentTime());
}

}  // namespace Vantrel
