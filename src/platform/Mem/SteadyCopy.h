#pragma once

#include <cstddef>
#include <cstring>

#include "platform/Mem/Atomics.h"

namespace Mem {

/// Copies a file's live header again and again until the `count` in it has stood still meanwhile.
inline void copyWhileSteady(void* copy, const void* live, std::size_t size, const VerU32& count) {
  U32 version;
  do {
    // Acquire: pairs with VerU32::publish(); the fields that go with this count are in place.
    version = count.loadVersion();
    std::memcpy(copy, live, size);
    Atomics::recheckFence();
  } while (count.loadVersion() != version);
}

}  // namespace Mem
