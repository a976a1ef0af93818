// The trace handle of the agent core.

#pragma once

#include "platform/Kel/Trace.h"

namespace Vantrel {

inline constinit Kel::TraceHandle agentTrace("Agent");

}  // namespace Vantrel

#define AGENT_TRACE(level, ...) KEL_TRACE(::Vantrel::agentTrace, level, __VA_ARGS__)
