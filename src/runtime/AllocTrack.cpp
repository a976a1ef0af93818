#include "runtime/AllocTrack.h"

#include <mutex>
#include <utility>

#include "base/Assert.h"
#include "base/Text.h"
#include "runtime/CountWord.h"

namespace Kel {
namespace {

constexpr U32 kMaxRecords = 1 << 16;

// The record with id n is at n - 1. A place is filled once, under the lock, before its id is given
// out, so withId() needs no lock. Pages of the table that were never used cost nothing.
constinit std::mutex registryLock;
constinit AllocTrackTypeInfo* registry[kMaxRecords] = {};
constinit U32 recordCount = 0;

// Relaxed, here and in the accessors: the figures are statistics and order nothing.
void add(U64& counter, U64 delta) {
  if (VFPtrInterface::threadSafePointers_) {
    __atomic_add_fetch(&counter, delta, __ATOMIC_RELAXED);
  } else {
    counter += delta;
  }
}

}  // namespace

AllocTrackTypeInfo::AllocTrackTypeInfo(U32 id, std::string typeName, std::size_t size)
    : id_(id), typeName_(std::move(typeName)), size_(size) {}

// Goes by name, because two libraries may each have a slot of their own for one type.
AllocTrackTypeInfo* AllocTrackTypeInfo::recordIs(const std::type_info& type, std::size_t size) {
  std::string name = Dravo::typeName(type);
  const std::lock_guard lock(registryLock);
  for (U32 i = 0; i < recordCount; ++i) {
    if (registry[i]->size_ == size && registry[i]->typeName_ == name) return registry[i];
  }
  DRAVO_ASSERT(recordCount < kMaxRecords);
  auto* const record = new AllocTrackTypeInfo(recordCount + 1, std::move(name), size);
  registry[recordCount++] = record;
  return record;
}

AllocTrackTypeInfo& AllocTrackTypeInfo::trackAllocation(AllocTrackTypeInfo** record,
                                                        const std::type_info& type,
                                                        std::size_t size, std::size_t count) {
  // Acquire: pairs with the release below, which publishes the record to other threads.
  AllocTrackTypeInfo* info = __atomic_load_n(record, __ATOMIC_ACQUIRE);
  if (!info) {
    info = recordIs(type, size);
    __atomic_store_n(record, info, __ATOMIC_RELEASE);
  }
  add(info->current_, count);
  add(info->total_, count);
  return *info;
}

void AllocTrackTypeInfo::trackDeallocation(AllocTrackTypeInfo* record, std::size_t count) noexcept {
  add(record->current_, -U64{count});
}

std::vector<const AllocTrackTypeInfo*> AllocTrackTypeInfo::records() {
  const std::lock_guard lock(registryLock);
  return {registry, registry + recordCount};
}

AllocTrackTypeInfo* AllocTrackTypeInfo::withId(U32 id) noexcept { return registry[id - 1]; }

U64 AllocTrackTypeInfo::currentAllocations() const {
  return __atomic_load_n(&current_, __ATOMIC_RELAXED);
}

U64 AllocTrackTypeInfo::totalAllocations() const {
  return __atomic_load_n(&total_, __ATOMIC_RELAXED);
}

}  // namespace Kel
