// The base of an agent's machine that creates its own state machines once the supervisor is
// active, or, during a switchover, once the switchover has reached a named stage:
//
//   active                                        createSm()
//   switchover, with `switchoverStageName` set    createSm(), then the stage is marked complete
//                                                 for the agent in `switchoverAgentStatus`
//
// createSm() runs once in the machine's life. If it throws, the next change tries again.
//
// The derived class overrides createSm() and calls handleInitialized() at the end of its own
// constructor, once its members are ready.

#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Redundancy/RedundancyStatus.h"
#include "platform/Stage/Stage.h"

namespace Redundancy::StageSmMgr {

#define REDUNDANCY_STAGE_SM_MGR_CONSTANTS_ATTRS(ATTR)                                        \
  ATTR(Constant, 2, Kel::String, cardPowerSwitchoverStageName, CardPowerSwitchoverStageName, \
       "CardPowerAgents")

/// The switchover stages that agents wait for.
class StageSmMgrConstants {
  KEL_VALUE_TYPE(StageSmMgrConstants, REDUNDANCY_STAGE_SM_MGR_CONSTANTS_ATTRS)
};

// clang-format off
#define REDUNDANCY_SSO_STAGE_SM_ATTRS(ATTR)                                                  \
  ATTR(CustomInput, 130, const RedundancyStatus, redundancyStatus, RedundancyStatus,         \
       KEL_ON(Mode, handleSwitchoverStage)                                                   \
       KEL_ON_KEY(SwitchoverStage, handleSwitchoverStage))                                   \
  ATTR(Arg, 131, Kel::Ptr<Stage::AgentStatus>, switchoverAgentStatus, SwitchoverAgentStatus) \
  ATTR(Arg, 132, Stage::AgentStatusKey, switchoverStatusKey, SwitchoverStatusKey)            \
  ATTR(Arg, 133, Kel::String, switchoverStageName, SwitchoverStageName)                      \
  ATTR(Value, 134, bool, smCreated, SmCreated)                                               \
  ATTR(Function, 135, createSm)                                                              \
  ATTR(Function, 136, handleSwitchoverStage, void(const Kel::String&))                       \
  ATTR(Value, 138, bool, initialized, Initialized)                                           \
  ATTR(Function, 139, handleInitialized)
// clang-format on

/// See above. The status is required; the agent status is needed once the stage is reached, and
/// `switchoverStatusKey` is the key under which the stage is marked complete.
class SsoStageSm : public Kel::Reactor {
  KEL_REACTOR(SsoStageSm, REDUNDANCY_SSO_STAGE_SM_ATTRS)
  KEL_CONSTRUCTOR(redundancyStatus, switchoverAgentStatus, switchoverStatusKey, switchoverStageName)

  /// Does not evaluate: that is for the derived class's handleInitialized() call.
  SsoStageSm(const Kel::Ptr<const RedundancyStatus>& redundancyStatus,
             const Kel::Ptr<Stage::AgentStatus>& switchoverAgentStatus,
             const Stage::AgentStatusKey& switchoverStatusKey,
             const Kel::String& switchoverStageName);

  /// Creates the derived class's own machines. The base has none to create.
  virtual void createSm();
  virtual void handleInitialized();

  /// Virtual, so that a derived class can follow a new status too. An override calls these, or the
  /// machine goes on watching the old one.
  virtual Kel::Ptr<const RedundancyStatus> redundancyStatusDel();
  virtual void redundancyStatusIs(const Kel::Ptr<const RedundancyStatus>& redundancyStatus);

  void handleSwitchoverStage();
  /// `stage` is the one that changed; the machine looks at `switchoverStageName` all the same.
  void handleSwitchoverStage(const Kel::String& stage);

 private:
  void createOnce();
};

}  // namespace Redundancy::StageSmMgr
