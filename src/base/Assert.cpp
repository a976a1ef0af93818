/*
 * Turns a failed assertion into a trace line and an exception with the same message.
 */
#include "base/Assert.h"

#include "base/DebugHandler.h"

namespace Dravo {

void debugAndThrowAssertException(SourcePosition position, const char* condition, TextPieces text) {
  const std::string message = concat(position.file, ':', position.line, ": assertion '", condition,
                                     "' failed", text.size() ? ": " : "", join(text));
  const Platform::DebugHandler& handler = Platform::getDebugHandler("Assert");
  // trace() writes whatever the mask says, so the level has to be tested here.
  if (handler.enabled(0)) handler.trace(0, position, {message});
  throw AssertException(message);
}

}  // namespace Dravo
