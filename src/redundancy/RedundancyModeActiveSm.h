// Calls an agent's standby hook, and later its active hook, as the redundancy mode of its
// supervisor says:
//
//   standby or switchover   doStandby(), unless either hook has run
//   active                  doActive(), unless it has run
//   forceActive             doActive(), unless it has run, whatever the mode
//
// Each hook runs at most once in the machine's life, and doStandby() never after doActive(): a
// return from active to standby calls nothing. A hook's flag is set before the hook is called, so
// a hook that changes the status or the configuration finds its own flag set.

#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Redundancy/RedundancyStatus.h"

namespace Redundancy {

#define REDUNDANCY_MODE_ACTIVE_CONFIG_ATTRS(ATTR) ATTR(Value, 130, bool, forceActive, ForceActive)

/// With `forceActive` the agent is active whatever the supervisor's mode.
class RedundancyModeActiveConfig : public Kel::Notifier {
  KEL_NOTIFIER(RedundancyModeActiveConfig, REDUNDANCY_MODE_ACTIVE_CONFIG_ATTRS)
};

#define REDUNDANCY_MODE_ACTIVE_HELPER_ATTRS(ATTR) \
  ATTR(Function, 130, doStandby)                  \
  ATTR(Function, 131, doActive)

/// The agent's hooks. These only trace; an agent overrides them.
class RedundancyModeActiveHelper : public Kel::PtrInterface {
  KEL_OBJECT(RedundancyModeActiveHelper, REDUNDANCY_MODE_ACTIVE_HELPER_ATTRS)

  virtual void doStandby();
  virtual void doActive();
};

// clang-format off
#define REDUNDANCY_MODE_ACTIVE_SM_ATTRS(ATTR)                                                   \
  ATTR(Input, 130, const RedundancyStatus, redundancyStatus, RedundancyStatus,                  \
       KEL_ON(Mode, handleRedundancyStatus))                                                    \
  ATTR(Arg, 131, Kel::Ptr<RedundancyModeActiveHelper>, helper, Helper)                          \
  ATTR(Input, 132, const RedundancyModeActiveConfig, redundancyModeActiveConfig,                \
       RedundancyModeActiveConfig, KEL_ON(ForceActive, handleRedundancyStatus))                 \
  ATTR(Value, 133, bool, standbyNotified, StandbyNotified)                                      \
  ATTR(Value, 134, bool, activeNotified, ActiveNotified)                                        \
  ATTR(Function, 135, handleRedundancyStatus)                                                   \
  ATTR(Value, 136, bool, initialized, Initialized)                                              \
  ATTR(Function, 137, handleInitialized)
// clang-format on

/// Evaluates once in its constructor, so an agent that starts under an active supervisor hears
/// doActive() at once. All three inputs are required; either input may be replaced later, and the
/// machine then evaluates again.
class RedundancyModeActiveSm : public Kel::Reactor {
  KEL_REACTOR(RedundancyModeActiveSm, REDUNDANCY_MODE_ACTIVE_SM_ATTRS)
  KEL_CONSTRUCTOR(redundancyStatus, helper, redundancyModeActiveConfig)

  RedundancyModeActiveSm(
      const Kel::Ptr<const RedundancyStatus>& redundancyStatus,
      const Kel::Ptr<RedundancyModeActiveHelper>& helper,
      const Kel::Ptr<const RedundancyModeActiveConfig>& redundancyModeActiveConfig);

  void handleRedundancyStatus();
  virtual void handleInitialized();
};

inline constexpr Kel::Factory<RedundancyModeActiveConfig> redundancyModeActiveConfigFactory;
inline constexpr Kel::Factory<RedundancyModeActiveHelper> redundancyModeActiveHelperFactory;
inline constexpr Kel::Factory<RedundancyModeActiveSm> redundancyModeActiveSmFactory;

}  // namespace Redundancy
