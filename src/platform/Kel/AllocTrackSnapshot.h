// The allocation records of a process at one moment, as entities that other processes can mount.

#pragma once

#include "platform/Kel/Kit.h"

namespace Kel {

#define KEL_ALLOC_TRACK_TYPE_ATTRS(ATTR)                        \
  ATTR(Value, 258, U64, size, Size)                             \
  ATTR(Value, 259, U64, currentAllocations, CurrentAllocations) \
  ATTR(Value, 260, U64, totalAllocations, TotalAllocations)

/// The figures of the type that it is named after. `size` is the bytes of one allocation.
class AllocTrackTypeEnt : public Entity, public HashMapMember {
  KEL_LOGGED_ENTITY(AllocTrackTypeEnt, KEL_ALLOC_TRACK_TYPE_ATTRS)
};

#define KEL_ALLOC_TRACK_SNAPSHOT_ATTRS(ATTR)    \
  ATTR(Value, 258, U32, identifier, Identifier) \
  ATTR(Members, 259, AllocTrackTypeEnt, type, Type)

class AllocTrackSnapshotEnt : public Entity {
  KEL_LOGGED_ENTITY(AllocTrackSnapshotEnt, KEL_ALLOC_TRACK_SNAPSHOT_ATTRS)
};

struct AllocTrackRoot {
  /// A new snapshot, which carries `identifier` and does not count itself.
  static Ptr<AllocTrackSnapshotEnt> snapshotEnt(U32 identifier);
};

}  // namespace Kel
