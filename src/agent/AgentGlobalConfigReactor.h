#pragma once

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"

namespace Vantrel {

// clang-format off
#define VANTREL_AGENT_GLOBAL_CONFIG_REACTOR_ATTRS(ATTR)                                      \
  ATTR(Input, 130, const Agent::GlobalConfig, agentConfig, AgentConfig,                      \
       KEL_ON(Trace, handleTrace)                                                            \
       KEL_ON(Tracefile, handleTracefile)                                                    \
       KEL_ON(Environment, handleEnvironment)                                                \
       KEL_ON(FlushGcovData, handleFlushGcovData)                                            \
       KEL_ON(GcovClearReq, handleGcovClearReq))                                             \
  ATTR(Derived, 131, name)                                                                   \
  ATTR(Arg, 132, Kel::Ptr<Agent::Status>, agentStatus, AgentStatus)                          \
  ATTR(Arg, 133, const CAgent*, agent, Agent)                                                \
  ATTR(Function, 134, handleTrace)                                                           \
  ATTR(Function, 135, handleTracefile)                                                       \
  ATTR(Function, 136, handleEnvironment)                                                     \
  ATTR(Function, 137, handleFlushGcovData)                                                   \
  ATTR(Function, 138, handleGcovClearReq)                                                    \
  ATTR(Value, 139, bool, traceHandled, TraceHandled)                                         \
  ATTR(Function, 140, doProcessTrace)                                                        \
  ATTR(Function, 141, doProcessTracefile)                                                    \
  ATTR(Value, 142, bool, initialized, Initialized)                                           \
  ATTR(Function, 143, handleInitialized)                                                     \
  ATTR(Function, 144, handleDestroyed)
// clang-format on

/// Applies an agent's trace, environment and coverage settings to the running process. Agents that
/// share a process share these too, and the latest change wins.
class AgentGlobalConfigReactor : public Kel::Reactor {
  KEL_REACTOR(AgentGlobalConfigReactor, VANTREL_AGENT_GLOBAL_CONFIG_REACTOR_ATTRS)
  KEL_CONSTRUCTOR(agentConfig, agentStatus, agent)
  static constexpr bool kelExclusive = true;  // Its end would undo its successor's trace settings.

  AgentGlobalConfigReactor(const Kel::Ptr<const Agent::GlobalConfig>& config,
                           Kel::Ptr<Agent::Status> status, const CAgent* agent);
  ~AgentGlobalConfigReactor() override;

  Kel::Name name() const { return Kel::nameOf(agentConfig()); }

  void handleTrace();
  void handleTracefile();
  /// The setting reads "A=1:B=2". A variable that is dropped from it keeps its value.
  void handleEnvironment();

  // A request counter that exceeds its answer in the status is met by one action, which adds one to
  // the answer. A request of 0 resets the answer.
  void handleFlushGcovData();
  void handleGcovClearReq();

  /// Sets TRACE, unless this is the first value and empty: then the process keeps its own.
  void doProcessTrace(const Kel::String& trace);
  /// The empty path means standard error, and so does one that cannot be opened.
  void doProcessTracefile(const Kel::String& path);

  void handleInitialized();
  /// Switches tracing off and returns it to standard error.
  void handleDestroyed();
};

}  // namespace Vantrel
