// Trace handles: the entity runtime's way to a debug handler. Levels, the TRACE variable and the
// trace file are described in base/DebugHandler.h.
//
//     constinit Kel::TraceHandle traceHandle("Agent");
//     KEL_TRACE(traceHandle, 5, "handleTrace ", value);

#pragma once

#include <atomic>

#include "base/DebugHandler.h"

namespace Kel {

/// Needs no construction at run time, so it works in any load order.
class TraceHandle {
 public:
  constexpr explicit TraceHandle(const char* name) : name_(name) {}

  bool enabled(int level) const {
    // Acquire: pairs with the release in handler(); publishes the handler's construction.
    return handler_.load(std::memory_order_acquire)->enabled(level) && handler().enabled(level);
  }

  void trace(int level, Dravo::SourcePosition position, Dravo::TextPieces text) const {
    handler().trace(level, position, text);
  }

 private:
  /// Has every level on, which leads a handle's first test to look up its real handler.
  static const Dravo::Platform::DebugHandler kUnresolved;

  [[gnu::cold]] const Dravo::Platform::DebugHandler& handler() const;

  const char* name_;
  mutable std::atomic<const Dravo::Platform::DebugHandler*> handler_ = &kUnresolved;
};

}  // namespace Kel

/// While the level is off this costs one branch and evaluates none of the text.
#define KEL_TRACE(handle, level, ...) DRAVO_TRACE(handle, level, __VA_ARGS__)
