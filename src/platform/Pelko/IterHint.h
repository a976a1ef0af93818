#pragma once

#include <iosfwd>

#include "base/Types.h"

namespace Pelko {

/// Where an iteration stood. It saves the next step a search for as long as that slot is unchanged.
/// The default names no slot.
struct IterHint {
  U32 state = 0;
  U32 slot = 0xFFFFFFFF;
  U32 bucket = 0xFFFFFFFF;
};

std::ostream& operator<<(std::ostream& out, const IterHint& hint);

}  // namespace Pelko
