// Conditions of the start-up that depend on the process's surroundings, not on its own logic.

#pragma once

#include <cstdio>
#include <cstdlib>

#include "base/Text.h"

namespace Vantrel {

[[noreturn, gnu::cold]] inline void abandonStartup(Dravo::TextPieces reason) {
  std::fprintf(stderr, "Cannot start: %s\n", Dravo::join(reason).c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace Vantrel

/// Ends the process with status 1 unless `condition` holds. The message explains it and names it.
#define STARTUP_REQUIRE(condition, ...)                                                      \
  do {                                                                                       \
    if (!(condition)) ::Vantrel::abandonStartup({__VA_ARGS__, " (failed: " #condition ")"}); \
  } while (false)
