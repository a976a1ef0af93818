#pragma once

#include "base/Text.h"
#include "runtime/Exception.h"

namespace Vantrel {

/// The body of a hook that a derived class must supply.
[[noreturn, gnu::cold]] inline void throwMissingHook(const char* hook) {
  throw Kel::InternalException(
      Dravo::concat(hook, ", you must implement this function in the derived class"));
}

}  // namespace Vantrel
