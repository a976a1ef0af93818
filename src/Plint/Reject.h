#pragma once

#include <string>

#include "base/DebugHandler.h"

namespace Plint {

/// Ends a validation: stores the text as its reason, traces it at level 0 and gives false.
template <class... Values>
[[gnu::cold]] bool reject(Dravo::Platform::DebugHandler& handler, std::string& reason,
                          const Values&... values) {
  reason = Dravo::concat(values...);
  DRAVO_TRACE(handler, 0, reason);
  return false;
}

}  // namespace Plint
