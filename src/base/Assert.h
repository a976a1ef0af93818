// Assertions state what the program's own logic guarantees. They are on in every build.

#pragma once

#include "base/Exception.h"
#include "base/SourcePosition.h"

namespace Dravo {

/// Traces the failure at level 0 under the name "Assert" and throws an AssertException whose
/// message holds the source position, the condition and the text.
[[noreturn, gnu::cold]] void debugAndThrowAssertException(SourcePosition position,
                                                          const char* condition, TextPieces text);

}  // namespace Dravo

/// `DRAVO_ASSERT(index < size, "index:", index)`. The text is optional, and evaluated only when
/// the condition fails.
#define DRAVO_ASSERT(condition, ...)                                                \
  do {                                                                              \
    if (!(condition)) [[unlikely]]                                                  \
      ::Dravo::debugAndThrowAssertException(DRAVO_HERE, #condition, {__VA_ARGS__}); \
  } while (false)

/// An assertion that has failed by being reached. Does not return.
#define DRAVO_FAIL(...) ::Dravo::debugAndThrowAssertException(DRAVO_HERE, "false", {__VA_ARGS__})
