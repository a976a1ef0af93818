// Nothing announces that an agent has become warm, so the reactors that wait for it poll.

#pragma once

#include "agent/CAgent.h"
#include "agent/Trace.h"

namespace Vantrel {

inline constexpr double kWarmthPollInterval = 0.1;

/// Shows the mounts too, since they are what a cold agent usually waits for.
inline void traceNotWarm(const CAgent& agent) {
  constexpr int kLevel = 6;
  if (!agentTrace.enabled(kLevel)) return;
  AGENT_TRACE(kLevel, agent.name(), ": Agent is not warm -- retrying after 0.1 seconds");
  agent.entityManager()->printAllMountGroupDebugInfo();
  agent.entityManager()->printMountTableDebugInfo(false);
}

}  // namespace Vantrel
