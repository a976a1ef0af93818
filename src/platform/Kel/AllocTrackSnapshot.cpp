#include "platform/Kel/AllocTrackSnapshot.h"

#include <vector>

#include "platform/Kel/Define.h"
#include "runtime/AllocTrack.h"

namespace Kel {

KEL_DEFINE_TYPE(Kel::AllocTrackTypeEnt);
KEL_DEFINE_TYPE(Kel::AllocTrackSnapshotEnt);

Ptr<AllocTrackSnapshotEnt> AllocTrackRoot::snapshotEnt(U32 identifier) {
  struct Reading {
    const AllocTrackTypeInfo* record;
    U64 current;
    U64 total;
  };
  std::vector<Reading> readings;
  for (const AllocTrackTypeInfo* record : AllocTrackTypeInfo::records()) {
    readings.push_back({record, record->currentAllocations(), record->totalAllocations()});
  }

  const auto snapshot = allocate<AllocTrackSnapshotEnt>(Name("allocTrackSnapshot"));
  snapshot->identifierIs(identifier);
  for (const Reading& reading : readings) {
    // Types in unnamed namespaces can share a name; their counts add up.
    const auto type = snapshot->typeIs(reading.record->typeName());
    type->sizeIs(reading.record->size());
    type->currentAllocationsIs(type->currentAllocations() + reading.current);
    type->totalAllocationsIs(type->totalAllocations() + reading.total);
  }
  return snapshot;
}

}  // namespace Kel
