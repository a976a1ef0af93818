// Whether an agent may take over the state that its previous run left behind. The machine decides
// once, in its constructor, and writes the decision to `startupModeStatus`:
//
//   forceCurrStartupHitfull             hitfull
//   stored next mode: hitless restart   hitless restart, unless the rate limit refuses it
//   stored next mode: unknown           hitless reload with `hitlessReload`, otherwise hitfull
//   stored next mode: hitfull           hitfull
//
// Every start other than a hitless restart forgets the restart history. From then on the machine
// keeps the stored next mode: a hitless restart once the agent has set `startupComplete`, and
// hitfull until then or while it asks for `forceNextStartupHitfull`. So an agent that dies while
// starting starts afresh.
//
// The rate limit admits at most `numAllowed` hitless restarts within `window` seconds. It counts
// the restarts recorded in the start-up status, which outlives the agent.

#pragma once

#include "redundancy/AgentStartupMode.h"

namespace Agent {

// clang-format off
#define AGENT_STARTUP_MODE_SM_ATTRS(ATTR)                                                    \
  ATTR(Input, 130, const StartupModeConfig, startupModeConfig, StartupModeConfig,            \
       KEL_ON(StartupComplete, handleStartupComplete)                                        \
       KEL_ON(ForceNextStartupHitfull, handleForceNextStartupHitfull))                       \
  ATTR(Arg, 131, Kel::Ptr<StartupModeStatus>, startupModeStatus, StartupModeStatus)          \
  ATTR(Arg, 132, Kel::Ptr<const StartupConfig>, startupConfig, StartupConfig)                \
  ATTR(Arg, 133, Kel::Ptr<StartupStatus>, startupStatus, StartupStatus)                      \
  ATTR(Function, 134, processHitlessAgentRestart)                                            \
  ATTR(Function, 135, handleStartupComplete)                                                 \
  ATTR(Function, 136, handleForceNextStartupHitfull)                                         \
  ATTR(Value, 137, bool, initialized, Initialized)                                           \
  ATTR(Function, 138, handleInitialized)
// clang-format on

/// Decides at once; see above. All four inputs are required. It is a programming error to create
/// the machine after setting `startupComplete` or `forceNextStartupHitfull`.
class StartupModeSm : public Kel::Reactor {
  KEL_REACTOR(StartupModeSm, AGENT_STARTUP_MODE_SM_ATTRS)
  KEL_CONSTRUCTOR(startupModeConfig, startupModeStatus, startupConfig, startupStatus)

  StartupModeSm(const Kel::Ptr<const StartupModeConfig>& startupModeConfig,
                const Kel::Ptr<StartupModeStatus>& startupModeStatus,
                const Kel::Ptr<const StartupConfig>& startupConfig,
                const Kel::Ptr<StartupStatus>& startupStatus);

  /// The rate limit: whether a hitless restart may take place now. If so, it is recorded.
  bool processHitlessAgentRestart();
  void handleStartupComplete();
  void handleForceNextStartupHitfull();
  void handleInitialized();

 private:
  StartupMode decision();
};

inline constexpr Kel::Factory<StartupModeSm> startupModeSmFactory;

}  // namespace Agent
