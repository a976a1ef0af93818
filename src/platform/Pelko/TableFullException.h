#pragma once

#include "base/Exception.h"

namespace Pelko {

/// A table of fixed size has no slot for another key.
DRAVO_EXCEPTION(TableFullException);

}  // namespace Pelko
