#include "runtime/Allocate.h"

namespace Kel {

Allocation::Allocation(AllocTrackTypeInfo& record) : record_(&record) {}

// Delegates, so that the destructor takes the count back when there is no memory.
Allocation::Allocation(AllocTrackTypeInfo& record, std::size_t size) : Allocation(record) {
  memory_ = PtrInterface::kelMemAlloc(size);
}

Allocation::~Allocation() {
  if (!record_) return;
  AllocTrackTypeInfo::trackDeallocation(record_);
  ::operator delete(memory_);
}

void Allocation::handOver(PtrInterface& object) noexcept {
  object.allocTrackId_ = record_->id();
  record_ = nullptr;
}

}  // namespace Kel
