/*
 * Decides when a derived class's machines are created, from the mode and the switchover stage of a
 * watched redundancy status. Each notification leads to the same evaluation, which reads the
 * status afresh and does nothing once `smCreated` is set. The evaluation asserts `initialized`, so
 * handleInitialized() has to come before it.
 */
#include "redundancy/SsoStageSm.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Redundancy::StageSmMgr::StageSmMgrConstants);
KEL_DEFINE_TYPE(Redundancy::StageSmMgr::SsoStageSm);

namespace Redundancy::StageSmMgr {
namespace {

constinit Kel::TraceHandle trace("Switchover");

}  // namespace

SsoStageSm::SsoStageSm(const Kel::Ptr<const RedundancyStatus>& redundancyStatus,
                       const Kel::Ptr<Stage::AgentStatus>& switchoverAgentStatus,
                       const Stage::AgentStatusKey& switchoverStatusKey,
                       const Kel::String& switchoverStageName)
    : switchoverAgentStatus_(switchoverAgentStatus),
      switchoverStatusKey_(switchoverStatusKey),
      switchoverStageName_(switchoverStageName) {
  DRAVO_ASSERT(redundancyStatus);
  redundancyStatus_.watchedIs(redundancyStatus);
}

Kel::Ptr<const RedundancyStatus> SsoStageSm::redundancyStatusDel() {
  return redundancyStatus_.watchedDel();
}

void SsoStageSm::redundancyStatusIs(const Kel::Ptr<const RedundancyStatus>& redundancyStatus) {
  redundancyStatus_.watchedIs(redundancyStatus);
}

void SsoStageSm::createSm() { DRAVO_FAIL("This function is implemented by a subclass"); }

void SsoStageSm::handleInitialized() {
  initializedIs(true);
  // Evaluates at once, because the status may already be active or at the stage, with no further
  // change to wait for.
  handleSwitchoverStage();
}

void SsoStageSm::handleSwitchoverStage(const Kel::String& stage) {
  KEL_TRACE(
      trace, 8,
      "void Redundancy::StageSmMgr::SsoStageSm::handleSwitchoverStage(Kel::String) stage=", stage);
  handleSwitchoverStage();
}

void SsoStageSm::handleSwitchoverStage() {
  DRAVO_ASSERT(initialized());
  KEL_TRACE(trace, 8, "void Redundancy::StageSmMgr::SsoStageSm::handleSwitchoverStage()");
  // Also means that machines created in active mode do not mark a stage complete later.
  if (smCreated()) return;
  const Kel::Ptr<const RedundancyStatus> status = redundancyStatus();
  DRAVO_ASSERT(status, "redundancyStatus");
  if (status->mode() == redundancyModeActive) {
    createOnce();
  } else if (status->mode() == redundancyModeSwitchover &&
             status->switchoverStage(switchoverStageName())) {
    // Checked before creation, so that a missing agent status is found before any machine exists.
    DRAVO_ASSERT(switchoverAgentStatus());
    createOnce();
    // Reached only if createSm() returned. If it throws, the stage stays unreported and
    // `smCreated` is false again, so a later evaluation can repeat both steps.
    switchoverAgentStatus()->completeIs(switchoverStatusKey(), true);
  }
}

void SsoStageSm::createOnce() {
  // Marked first, so that a createSm() that leads back here finds it done.
  smCreatedIs(true);
  try {
    createSm();
  } catch (...) {
    smCreatedIs(false);
    throw;
  }
}

}  // namespace Redundancy::StageSmMgr
