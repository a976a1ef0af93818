#include "agent/AgentSsoReadyMonitor.h"

#include "agent/TimeStamp.h"
#include "agent/Warmth.h"
#include "platform/Kel/Define.h"
#include "redundancy/SwitchoverGuardSm.h"

KEL_DEFINE_TYPE(Vantrel::AgentSsoReadyMonitor);

namespace Vantrel {

AgentSsoReadyMonitor::AgentSsoReadyMonitor(Kel::Ptr<Agent::Status> status, CAgent* agent,
                                           const Kel::Ptr<const Kel::Clock>& clock)
    : agentStatus_(std::move(status)), agent_(agent) {
  clockIs(clock);
  handleInitialized();
}

void AgentSsoReadyMonitor::handleInitialized() {
  initializedIs(true);
  clock_.timeMinIs(Kel::System::currentTime());
}

void AgentSsoReadyMonitor::handleClockTimeout() {
  if (!initialized()) return;
  agent()->doUpdateWarm();
  // The redundancy status may be mounted, and still be held back until it is initialised.
  if (agent()->warm() && agent()->entityManager()->allMountsComplete() &&
      agent()->redundancyStatus()) {
    return declareReady();
  }
  traceNotWarm(*agent());
  clock_.timeMinIs(Kel::System::currentTime() + kWarmthPollInterval);
}

void AgentSsoReadyMonitor::declareReady() {
  if (isSsoStandby(*agent()->redundancyStatus())) printStampedLine({name(), " is ready for SSO"});
  if (agent()->autoSetReady()) agentStatus()->readyIs(true);
  agent()->switchoverGuardSmDel();
  clock_.timeMinIs(Kel::kEndOfTime);
  agent()->agentSsoReadyMonitorDel();
}

}  // namespace Vantrel
