/*
 * Answers a request with a snapshot of the allocations, and uses the clock to take it back after a
 * delay. The snapshot is held in the agent's AllocTrack entity, and without that entity both
 * handlers do nothing.
 */
#include "stats/AllocTrackReactor.h"

#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Vantrel::AllocTrackReactor);

namespace Vantrel {
namespace {

constinit Kel::TraceHandle trace("Agent");

}  // namespace

AllocTrackReactor::AllocTrackReactor(const Kel::Ptr<const Agent::Config>& config,
                                     Kel::Ptr<Agent::AllocTrack> allocTrack)
    : agentAllocTrack_(std::move(allocTrack)) {
  // Runs before the configuration is set, so its own check finds none and a request that already
  // stands there is not answered by it.
  handleInitialized();
  agentConfigIs(config);
}

void AllocTrackReactor::handleInitialized() {
  clockIs(Kel::activityManager()->clock());
  if (agentConfig() && agentConfig()->allocTrackRequest() != 0) handleAllocTrackRequest();
}

void AllocTrackReactor::handleAllocTrackRequest() {
  if (!agentConfig() || !agentAllocTrack()) return;
  const U32 request = agentConfig()->allocTrackRequest();
  KEL_TRACE(trace, 5, "handleAllocTrackRequest request identifier ", request);
  agentAllocTrack()->allocTrackSnapshotIs(Kel::AllocTrackRoot::snapshotEnt(request));
  // Each request sets the time anew: with a delay of 60, requests at 0 and 40 lead to a withdrawal
  // at 100.
  clock_.timeMinIs(Kel::System::currentTime() + deleteDelay());
}

void AllocTrackReactor::handleClockTimeout() {
  if (!agentAllocTrack()) return;
  const auto& snapshot = agentAllocTrack()->allocTrackSnapshot();
  KEL_TRACE(trace, 5, "handleClockTimeout request identifier ",
            snapshot ? Kel::valueToStrep(snapshot->identifier()) : "N/A");
  agentAllocTrack()->allocTrackSnapshotIs(nullptr);
}

}  // namespace Vantrel
