#pragma once

#include "platform/Kel/AllocTrackSnapshot.h"
#include "platform/Kel/Kit.h"

namespace Agent {

#define AGENT_ALLOC_TRACK_ATTRS(ATTR) \
  ATTR(Value, 258, Kel::Ptr<Kel::AllocTrackSnapshotEnt>, allocTrackSnapshot, AllocTrackSnapshot)

/// Where an agent offers a snapshot of its allocations to other processes; null when it offers
/// none.
class AllocTrack : public Kel::Entity {
  KEL_LOGGED_ENTITY(AllocTrack, AGENT_ALLOC_TRACK_ATTRS)
};

inline constexpr Kel::Factory<AllocTrack> allocTrackFactory;

}  // namespace Agent
