#include "base/Hash.h"

// Compiled in here, so that no program has to link xxHash or parse its header.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace Dravo::Util {

U32 hash(const void* data, std::size_t length) {
  return static_cast<U32>(XXH3_64bits(data, length));
}

}  // namespace Dravo::Util
