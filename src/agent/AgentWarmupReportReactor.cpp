#include "agent/AgentWarmupReportReactor.h"

#include "agent/Trace.h"
#include "agent/Warmth.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Log.h"
#include "platform/Toggle/Toggle.h"

KEL_DEFINE_TYPE(Vantrel::AgentWarmupReportReactor);

namespace Vantrel {
namespace {

using Kel::System::currentTime;

Toggle hybridEmMode("HybridEmMode");

Kel::LogHandle excessiveWarmupDelay(
    "AGENT_EXCESSIVE_WARMUP_DELAY", 4, "Agent %s experiencing excessive warmup delay",
    "The agent is taking an excessive amount of time to reach steady state, meaning declare itself "
    "operating consistently with its configuration, and may be hung.",
    "If the problem persists, try killing the agent and letting ZovuRor restart it by dropping "
    "into "
    "bash mode, using ps(1) to find the process, and sending it SIGTERM or SIGKILL with kill(1).",
    1.0, 1.0, 0);

Kel::LogHandle warmAfterExcessiveDelay(
    "AGENT_WARM_AFTER_EXCESSIVE_DELAY", 4, "Agent %s warm after excessive delay",
    "The agent took an excessive amount of time to reach steady state, but now it appears to be "
    "operating normally.",
    Kel::NoActionRequired, 1.0, 1.0, 0);

Kel::LogHandle delayedMounts("AGENT_DELAYED_MOUNTS", 7, "Agent %s delayed mounts are: [ %s ]",
                             "Mounts were delayed for the agent.", Kel::NoActionRequired, 1.0, 1.0,
                             0);

}  // namespace

AgentWarmupReportReactor::AgentWarmupReportReactor(const Kel::Ptr<Kel::ActivityConfig>& activity,
                                                   const Kel::Ptr<const Agent::Config>& config,
                                                   Kel::Ptr<Agent::Status> status, CAgent* agent,
                                                   const Kel::Ptr<const Kel::Clock>& clock,
                                                   double warningInterval)
    : Reactor(activity),
      agentStatus_(std::move(status)),
      agent_(agent),
      warmupWarningInterval_(warningInterval) {
  agentConfigIs(config);
  clockIs(clock);
  handleInitialized();
}

void AgentWarmupReportReactor::handleInitialized() {
  initializedIs(true);
  clock_.timeMinIs(Kel::kEndOfTime);
  handleAgentConfigWarmupRequest();
}

void AgentWarmupReportReactor::handleAgentConfigWarmupRequest() {
  const double request = agentConfig() ? agentConfig()->warmupReportRequest() : 0;
  AGENT_TRACE(5, "handleAgentConfigWarmupRequest ", request);
  if (!initialized() || request == 0) return;
  AGENT_TRACE(5, name(), ": Received warmup report request ", currentTime() - request,
              " seconds after it was issued (which was ", request,
              ") -- scheduling warmupReportActivity");
  if (warmupRequest() >= request) {
    AGENT_TRACE(5, name(), "previous warmupRequest >= current request. Ignore");
    return;
  }
  warmupRequestIs(request);
  restartWarningInterval();
  AGENT_TRACE(7, "nextWarningTime: ", nextWarningTime());
  clock_.timeMinIs(currentTime());
}

void AgentWarmupReportReactor::handleClockTimeout() {
  if (!initialized() || nextWarningTime() == 0) return;
  AGENT_TRACE(7, "handleClockTimeout now:", currentTime(), " nextWarningTime: ", nextWarningTime());
  if (currentTime() >= nextWarningTime()) warn();
  if (agent()->startupReady()) {
    agent()->doUpdateWarm();
    if (agent()->warm()) return report();
    traceNotWarm(*agent());
  }
  clock_.timeMinIs(currentTime() + kWarmthPollInterval);
}

void AgentWarmupReportReactor::handleWarmupWarningInterval() {
  AGENT_TRACE(5, "handleWarmupWarningInterval ", warmupWarningInterval());
  if (initialized() && nextWarningTime() != 0) restartWarningInterval();
}

void AgentWarmupReportReactor::restartWarningInterval() {
  nextWarningTimeIs(currentTime() + warmupWarningInterval());
}

void AgentWarmupReportReactor::warn() {
  Kel::log(excessiveWarmupDelay, name());
  logDelayedMounts();
  restartWarningInterval();
  warnedIs(true);
}

void AgentWarmupReportReactor::report() {
  if (warned()) {
    Kel::log(warmAfterExcessiveDelay, name());
    logDelayedMounts();
    warnedIs(false);
  }
  AGENT_TRACE(5, agent()->name(), ": Agent is warm -- writing warmup report to ", warmupRequest());
  agentStatus()->warmupReportIs(warmupRequest());
  clock_.timeMinIs(Kel::kEndOfTime);
}

void AgentWarmupReportReactor::logDelayedMounts() const {
  if (!hybridEmMode.isOn()) return;
  const Kel::String mounts = agent()->entityManager()->getMountFailureDebugInfo();
  if (!mounts.empty()) Kel::log(delayedMounts, name(), mounts);
}

}  // namespace Vantrel
