#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Redundancy/RedundancyStatus.h"

namespace Redundancy::Agent {

#define REDUNDANCY_SWITCHOVER_GUARD_SM_ATTRS(ATTR)                             \
  ATTR(Arg, 130, Kel::String, name, Name)                                      \
  ATTR(Input, 131, const RedundancyStatus, redundancyStatus, RedundancyStatus, \
       KEL_ON(Mode, handleSwitchover))                                         \
  ATTR(Value, 132, RedundancyMode, initialMode, InitialMode)                   \
  ATTR(Function, 133, handleSwitchover)                                        \
  ATTR(Value, 134, bool, initialized, Initialized)                             \
  ATTR(Function, 135, handleInitialized)

/// Ends the process if the redundancy mode changes while the guard exists: an agent that is half
/// started as a standby cannot take over, and does better to start afresh. Since that is no
/// failure, the exit status is 0.
class SwitchoverGuardSm : public Kel::Reactor {
  KEL_REACTOR(SwitchoverGuardSm, REDUNDANCY_SWITCHOVER_GUARD_SM_ATTRS)
  KEL_CONSTRUCTOR(name, redundancyStatus)

  /// `name` is the agent's, for the log.
  SwitchoverGuardSm(Kel::String name, const Kel::Ptr<const RedundancyStatus>& status);

  void handleSwitchover();
  void handleInitialized();
};

}  // namespace Redundancy::Agent
