#include "runtime/PtrInterface.h"

#include "base/Assert.h"
#include "runtime/AllocTrack.h"

namespace Kel {

constinit bool VFPtrInterface::threadSafePointers_ = false;

PtrInterface::~PtrInterface() {
  // A pointer that was taken during the destructors and then kept would dangle.
  DRAVO_ASSERT(!kelDisposing() || references() == 0);
}

void PtrInterface::handleZeroRef() const noexcept {
  auto* const self = const_cast<PtrInterface*>(this);

  // The hook runs under a reference of ours, so that of all who take one meanwhile, on any thread,
  // just one finds itself the last.
  count_.increment();
  count_.flagIs(CountWord::kDisposing, true);
  self->zeroReferencesIs(true);
  if (references() > 1) {
    count_.flagIs(CountWord::kDisposing, false);
    self->zeroReferencesIs(false);
    referencesDec();
    return;
  }
  count_.decrement();

  if (allocTrackId_ != 0) {
    AllocTrackTypeInfo::trackDeallocation(AllocTrackTypeInfo::withId(allocTrackId_));
  }
  delete self;
}

}  // namespace Kel
