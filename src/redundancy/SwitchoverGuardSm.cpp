/*
 * Remembers the redundancy mode found at construction and ends the process on the first
 * notification that shows a different one. The starting mode may be any mode, and a change in
 * either direction counts.
 */
#include "redundancy/SwitchoverGuardSm.h"

#include <cstdio>
#include <cstdlib>

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Log.h"

KEL_DEFINE_TYPE(Redundancy::Agent::SwitchoverGuardSm);

namespace Redundancy::Agent {
namespace {

Kel::LogHandle switchoverDuringInit(
    "AGENT_SWITCHOVER_DURING_INIT", 4,
    "Agent %s is exiting because switchover happened during initialization",
    "The agent is exiting because switchover just happened while it is still initializing. It will "
    "restart and operate normally.",
    Kel::NoActionRequired, 1.0, 1.0, 0);

}  // namespace

SwitchoverGuardSm::SwitchoverGuardSm(Kel::String name,
                                     const Kel::Ptr<const RedundancyStatus>& status)
    : name_(std::move(name)) {
  DRAVO_ASSERT(status);
  redundancyStatusIs(status);
  handleInitialized();
}

void SwitchoverGuardSm::handleInitialized() {
  initializedIs(true);
  initialModeIs(redundancyStatus()->mode());
}

void SwitchoverGuardSm::handleSwitchover() {
  DRAVO_ASSERT(initialized());
  const RedundancyMode mode = redundancyStatus()->mode();
  // Compares with the starting mode, not the previous one: a guard begun in standby ignores a
  // notification that still shows standby, but exits on switchover.
  if (mode == initialMode()) return;
  std::fprintf(stderr, "Unexpected redundancy mode change: %s, exiting\n",
               valueToStrep(mode).charPtr());
  Kel::log(switchoverDuringInit, name());
  // Runs exit handlers and static destructors, but does not unwind the stack, so destructors of
  // the callers' local objects do not run.
  std::exit(EXIT_SUCCESS);
}

}  // namespace Redundancy::Agent
