#pragma once

#include <malloc.h>

namespace Olk {

/// Gives the system back the heap pages that start-up has used and freed.
inline void unpage() { ::malloc_trim(0); }

}  // namespace Olk
