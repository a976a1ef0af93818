/*
 * Settles once, during construction, how the agent starts, then keeps the stored mode for its next
 * start up to date. handleInitialized() takes the mode from decision(), publishes it and hands
 * over to handleStartupComplete(), which can run again when the agent reports progress. The mode
 * in the start-up status is the input of this start's decision and the output for the next one, so
 * it has to be read before it is overwritten.
 */
#include "redundancy/AgentStartupModeSm.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/System.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Agent::StartupModeConfig);
KEL_DEFINE_TYPE(Agent::StartupModeStatus);
KEL_DEFINE_TYPE(Agent::StartupModeSm);

namespace Agent {
namespace {

constinit Kel::TraceHandle trace("AgentStartupModeSm");

constexpr const char* kProcessHitless = "bool Agent::StartupModeSm::processHitlessAgentRestart()";

}  // namespace

StartupModeSm::StartupModeSm(const Kel::Ptr<const StartupModeConfig>& startupModeConfig,
                             const Kel::Ptr<StartupModeStatus>& startupModeStatus,
                             const Kel::Ptr<const StartupConfig>& startupConfig,
                             const Kel::Ptr<StartupStatus>& startupStatus)
    : startupModeStatus_(startupModeStatus),
      startupConfig_(startupConfig),
      startupStatus_(startupStatus) {
  DRAVO_ASSERT(startupModeConfig);
  DRAVO_ASSERT(startupModeStatus);
  DRAVO_ASSERT(startupConfig);
  DRAVO_ASSERT(startupStatus);
  // Both handlers return early until `initialized` is set, so setting the input here cannot
  // overwrite the stored next mode before decision() has read it.
  startupModeConfigIs(startupModeConfig);
  handleInitialized();
}

void StartupModeSm::handleInitialized() {
  KEL_TRACE(trace, 0, "void Agent::StartupModeSm::handleInitialized()");
  DRAVO_ASSERT(!startupModeConfig()->startupComplete());
  DRAVO_ASSERT(!startupModeConfig()->forceNextStartupHitfull());
  // Must precede decision(): processHitlessAgentRestart() asserts it, and handleStartupComplete()
  // would store nothing without it.
  initializedIs(true);
  const StartupMode mode = decision();
  KEL_TRACE(trace, 0, "void Agent::StartupModeSm::handleInitialized() startupMode: ", mode);
  startupModeStatus()->startupModeIs(mode);
  if (mode != startupModeHitlessAgentRestart) startupStatus()->hitlessAgentRestartDelAll();
  // `startupComplete` is still false here, so this stores hitfull over the mode that decision()
  // has just used.
  handleStartupComplete();
}

StartupMode StartupModeSm::decision() {
  // Comes before the rate limit, so a forced start records no restart.
  if (startupModeConfig()->forceCurrStartupHitfull()) return startupModeHitfull;
  switch (startupStatus()->nextStartupMode()) {
    case startupModeHitlessAgentRestart:
      return processHitlessAgentRestart() ? startupModeHitlessAgentRestart : startupModeHitfull;
    case startupModeUnknown:
      return startupModeConfig()->hitlessReload() ? startupModeHitlessReload : startupModeHitfull;
    case startupModeHitfull:
      return startupModeHitfull;
    case startupModeHitlessReload:
      // Never stored here: the machine stores only hitless restarts and hitfull starts.
      DRAVO_ASSERT(0, "the stored next startup mode is a hitless reload");
  }
  return startupModeUnknown;
}

bool StartupModeSm::processHitlessAgentRestart() {
  DRAVO_ASSERT(initialized());
  const double now = Kel::System::currentTime();
  const double window = startupConfig()->window();
  KEL_TRACE(trace, 0, kProcessHitless, " window: ", window, " now: ", now);

  // Only the old entries at the front go: the history is in the order in which it was recorded.
  StartupStatus& status = *startupStatus();
  while (const auto* const oldest = status.hitlessAgentRestart().front()) {
    // An entry goes once it is a full window old: with a window of 300, one recorded at 1000 stays
    // at 1299 and goes at 1300.
    if (now < oldest->value + window) {
      KEL_TRACE(trace, 0, kProcessHitless, " keep timestamp: ", oldest->value);
      break;
    }
    KEL_TRACE(trace, 0, kProcessHitless, " prune timestamp: ", oldest->value);
    status.hitlessAgentRestartDel(oldest->key);
  }

  const U32 restarts = status.hitlessAgentRestart().size();
  KEL_TRACE(trace, 0, kProcessHitless, " numAllowed: ", startupConfig()->numAllowed(),
            " restarts: ", restarts);
  // The count leaves out the present restart: with `numAllowed` 2, one remaining entry admits it
  // and makes two, while two refuse it. A refusal adds no entry, and the hitfull start that
  // follows clears the history.
  if (restarts >= startupConfig()->numAllowed()) {
    KEL_TRACE(trace, 0, kProcessHitless, " hitfull");
    return false;
  }
  status.hitlessAgentRestartEnq(now);
  KEL_TRACE(trace, 0, kProcessHitless, " enq hitless");
  return true;
}

void StartupModeSm::handleStartupComplete() {
  KEL_TRACE(trace, 0, "void Agent::StartupModeSm::handleStartupComplete()");
  if (!initialized()) return;
  const StartupModeConfig& config = *startupModeConfig();
  // Both flags are read afresh, so a force request made before completion still wins when
  // completion arrives.
  const bool hitless = config.startupComplete() && !config.forceNextStartupHitfull();
  startupStatus()->nextStartupModeIs(hitless ? startupModeHitlessAgentRestart : startupModeHitfull);
}

void StartupModeSm::handleForceNextStartupHitfull() {
  KEL_TRACE(trace, 0, "void Agent::StartupModeSm::handleForceNextStartupHitfull()");
  if (!initialized()) return;
  if (startupModeConfig()->forceNextStartupHitfull()) {
    startupStatus()->nextStartupModeIs(startupModeHitfull);
  }
}

}  // namespace Agent
