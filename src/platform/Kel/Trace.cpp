#include "platform/Kel/Trace.h"

namespace Kel {

constinit const Dravo::Platform::DebugHandler TraceHandle::kUnresolved("", ~0u);

const Dravo::Platform::DebugHandler& TraceHandle::handler() const {
  // Acquire and release: see enabled(). Threads that race here store the same handler.
  const auto* handler = handler_.load(std::memory_order_acquire);
  if (handler == &kUnresolved) {
    handler = &Dravo::Platform::getDebugHandler(name_);
    handler_.store(handler, std::memory_order_release);
  }
  return *handler;
}

}  // namespace Kel
