#include "platform/Mem/VersionAnchor.h"

#include "base/Assert.h"
#include "platform/Mem/Atomics.h"

namespace Mem {

void VersionAnchor::rebase(const void* newBase, U64 size) {
  base = newBase;
  if (offset != kUnset && offset + sizeof(U32) > size) offset = kNoSlot;
}

void VersionAnchor::validate() const {
  DRAVO_ASSERT(offset != kUnset,
               "VersionAnchor::validate() should not be called on a default-constructed "
               "VersionAnchor");
  // Whatever the caller read of the value comes before this look at its state.
  Atomics::recheckFence();
  if (offset == kNoSlot ||
      Atomics::load32(static_cast<const U32*>(base)[offset / sizeof(U32)]) != state) {
    throw VersionMismatchException("");
  }
}

}  // namespace Mem
