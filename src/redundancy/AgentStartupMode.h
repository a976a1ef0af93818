// What an agent says about its start-up, and what it is told: the two ends of AgentStartupModeSm.

#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Startup/Startup.h"

namespace Agent {

#define AGENT_STARTUP_MODE_CONFIG_ATTRS(ATTR)                            \
  ATTR(Arg, 258, bool, forceCurrStartupHitfull, ForceCurrStartupHitfull) \
  ATTR(Arg, 259, bool, hitlessReload, HitlessReload)                     \
  ATTR(Value, 260, bool, startupComplete, StartupComplete)               \
  ATTR(Value, 261, bool, forceNextStartupHitfull, ForceNextStartupHitfull)

/// The agent's side. `forceCurrStartupHitfull` makes this start hitfull; `hitlessReload` makes a
/// start without a stored decision a hitless reload. The agent sets `startupComplete` once it has
/// started, and `forceNextStartupHitfull` when its next start must not take over its state.
class StartupModeConfig : public Kel::Entity {
  KEL_ENTITY(StartupModeConfig, AGENT_STARTUP_MODE_CONFIG_ATTRS)
  KEL_CONSTRUCTOR(forceCurrStartupHitfull, hitlessReload)

  StartupModeConfig(bool forceCurrStartupHitfull, bool hitlessReload)
      : forceCurrStartupHitfull_(forceCurrStartupHitfull), hitlessReload_(hitlessReload) {}
};

#define AGENT_STARTUP_MODE_STATUS_ATTRS(ATTR) \
  ATTR(Value, 130, StartupMode, startupMode, StartupMode)

/// The decision for this start, written once.
class StartupModeStatus : public Kel::PtrInterface {
  KEL_OBJECT(StartupModeStatus, AGENT_STARTUP_MODE_STATUS_ATTRS)
};

inline constexpr Kel::Factory<StartupModeConfig> startupModeConfigFactory;
inline constexpr Kel::Factory<StartupModeStatus> startupModeStatusFactory;

}  // namespace Agent
