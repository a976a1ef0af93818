#pragma once

#include "entities/AgentAllocTrack.h"
#include "entities/AgentConfig.h"
#include "platform/Kel/Clock.h"
#include "platform/Kel/Kit.h"

namespace Vantrel {

#define VANTREL_ALLOC_TRACK_REACTOR_ATTRS(ATTR)                                      \
  ATTR(Input, 262, const Agent::Config, agentConfig, AgentConfig,                    \
       KEL_ON(AllocTrackRequest, handleAllocTrackRequest))                           \
  ATTR(Arg, 264, Kel::Ptr<Agent::AllocTrack>, agentAllocTrack, AgentAllocTrack)      \
  ATTR(Function, 265, handleAllocTrackRequest)                                       \
  ATTR(Input, 266, const Kel::Clock, clock, Clock, KEL_ON(Time, handleClockTimeout)) \
  ATTR(Function, 267, handleClockTimeout)                                            \
  ATTR(Value, 268, double, deleteDelay, DeleteDelay, 60.0)                           \
  ATTR(Function, 269, handleInitialized)

/// At each change of an agent's `allocTrackRequest`, offers a snapshot of the process's
/// allocations, and withdraws it `deleteDelay` seconds later. A request from before the reactor's
/// creation was meant for an earlier run of the agent, and is not answered.
class AllocTrackReactor : public Kel::Reactor {
  KEL_REACTOR(AllocTrackReactor, VANTREL_ALLOC_TRACK_REACTOR_ATTRS)
  KEL_CONSTRUCTOR(agentConfig, agentAllocTrack)

  AllocTrackReactor(const Kel::Ptr<const Agent::Config>& config,
                    Kel::Ptr<Agent::AllocTrack> allocTrack);
  void kelAdopt(const Kel::Ptr<const Agent::Config>& config, const Kel::Ptr<Agent::AllocTrack>&) {
    agentConfigIs(config);
  }

  void handleAllocTrackRequest();
  void handleClockTimeout();
  void handleInitialized();
};

}  // namespace Vantrel
