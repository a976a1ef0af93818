// What an agent keeps between its runs to choose how to start. The start-up status is meant to
// live in the state database, not in the agent: a history that dies with the process could not
// limit how often the process restarts.

#pragma once

#include "platform/Kel/Kit.h"

namespace Agent {

#define AGENT_STARTUP_MODE_VALUES(VALUE)   \
  VALUE(startupModeUnknown, 0)             \
  VALUE(startupModeHitlessAgentRestart, 1) \
  VALUE(startupModeHitlessReload, 2)       \
  VALUE(startupModeHitfull, 3)

/// How an agent starts: taking over the state that its previous run left (hitless), or afresh.
KEL_ENUM(StartupMode, AGENT_STARTUP_MODE_VALUES);

#define AGENT_STARTUP_CONFIG_ATTRS(ATTR)   \
  ATTR(Value, 258, double, window, Window) \
  ATTR(Value, 259, U32, numAllowed, NumAllowed)

/// The limit on hitless restarts: at most `numAllowed` of them within `window` seconds. The zero
/// limit allows none.
class StartupConfig : public Kel::Entity {
  KEL_LOGGED_ENTITY(StartupConfig, AGENT_STARTUP_CONFIG_ATTRS)
};

#define AGENT_STARTUP_STATUS_ATTRS(ATTR)                          \
  ATTR(Value, 258, StartupMode, nextStartupMode, NextStartupMode) \
  ATTR(Queue, 259, double, hitlessAgentRestart, HitlessAgentRestart)

/// How the next start may go, and when the hitless restarts that still count took place (on the
/// runtime's clock, oldest first).
class StartupStatus : public Kel::Entity {
  KEL_LOGGED_ENTITY(StartupStatus, AGENT_STARTUP_STATUS_ATTRS)
};

inline constexpr Kel::Factory<StartupConfig> startupConfigFactory;
inline constexpr Kel::Factory<StartupStatus> startupStatusFactory;

}  // namespace Agent
