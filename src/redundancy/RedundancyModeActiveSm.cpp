/*
 * Turns the supervisor's mode and the `forceActive` override into one-time calls of the agent's
 * hooks. Construction and later input changes lead to the same handleRedundancyStatus(), which
 * judges the current values and not the change itself. The two notified flags are its memory:
 * modes standby, switchover, active, standby call doStandby(), nothing, doActive(), nothing.
 */
#include "redundancy/RedundancyModeActiveSm.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Redundancy::RedundancyModeActiveConfig);
KEL_DEFINE_TYPE(Redundancy::RedundancyModeActiveHelper);
KEL_DEFINE_TYPE(Redundancy::RedundancyModeActiveSm);

namespace Redundancy {
namespace {

constinit Kel::TraceHandle trace("Switchover");

}  // namespace

void RedundancyModeActiveHelper::doStandby() {
  KEL_TRACE(trace, 0, "virtual void Redundancy::RedundancyModeActiveHelper::doStandby()");
}

void RedundancyModeActiveHelper::doActive() {
  KEL_TRACE(trace, 0, "virtual void Redundancy::RedundancyModeActiveHelper::doActive()");
}

RedundancyModeActiveSm::RedundancyModeActiveSm(
    const Kel::Ptr<const RedundancyStatus>& redundancyStatus,
    const Kel::Ptr<RedundancyModeActiveHelper>& helper,
    const Kel::Ptr<const RedundancyModeActiveConfig>& redundancyModeActiveConfig)
    : helper_(helper) {
  DRAVO_ASSERT(redundancyStatus);
  DRAVO_ASSERT(helper);
  DRAVO_ASSERT(redundancyModeActiveConfig);
  // The handler does nothing until `initialized` is set, so it cannot reach its asserts while only
  // one input is in place.
  redundancyStatusIs(redundancyStatus);
  redundancyModeActiveConfigIs(redundancyModeActiveConfig);
  handleInitialized();
}

void RedundancyModeActiveSm::handleInitialized() {
  initializedIs(true);
  handleRedundancyStatus();
}

void RedundancyModeActiveSm::handleRedundancyStatus() {
  if (!initialized()) return;
  // An input can be taken away after construction, and the other one still leads here.
  DRAVO_ASSERT(redundancyStatus());
  DRAVO_ASSERT(redundancyModeActiveConfig());
  const RedundancyMode mode = redundancyStatus()->mode();
  KEL_TRACE(trace, 0, "void Redundancy::RedundancyModeActiveSm::handleRedundancyStatus()",
            " RedundancyMode ", mode);
  if (redundancyModeActiveConfig()->forceActive() || mode == redundancyModeActive) {
    // `standbyNotified` is not asked here, since going active after standby is the normal path.
    if (activeNotified()) return;
    activeNotifiedIs(true);
    helper()->doActive();
  } else if (mode == redundancyModeStandby || mode == redundancyModeSwitchover) {
    // A mode that neither branch names calls no hook and leaves both flags alone.
    if (activeNotified() || standbyNotified()) return;
    standbyNotifiedIs(true);
    helper()->doStandby();
  }
}

}  // namespace Redundancy
