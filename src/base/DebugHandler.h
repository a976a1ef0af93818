// Tracing. Every trace of the process, the tables' and the entity runtime's alike, goes through a
// named debug handler with ten levels that are switched one by one, and all off by default.
//
// The environment variable TRACE holds comma-separated items `pattern/levels`. The pattern is a
// shell wildcard over handler names. Levels are digits and ranges of digits, or `*`; an item
// without them switches all on:
//
//     TRACE='Agent/0-58,Pelko*/01,Syslog'

#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "base/SourcePosition.h"
#include "base/Text.h"

namespace Dravo {
namespace Platform {

class DebugHandler {
 public:
  constexpr explicit DebugHandler(std::string_view name, U32 mask) : name_(name), mask_(mask) {}

  std::string_view name() const { return name_; }

  // Relaxed: the mask guards no data, and a thread may notice a new setting late.
  U32 mask() const { return mask_.load(std::memory_order_relaxed); }
  /// Bit n switches level n. Holds until the settings are read again.
  void maskIs(U32 mask) { mask_.store(mask, std::memory_order_relaxed); }
  bool enabled(int level) const { return mask() & (1u << level); }

  /// Writes one line, whatever the mask says. Leaves errno as it was.
  [[gnu::cold]] void trace(int level, SourcePosition position, TextPieces text) const;

 private:
  std::string_view name_;
  std::atomic<U32> mask_;
};

/// The one handler of that name. Handlers last as long as the process, so nobody owns one and a
/// reference never dangles. May be called before main().
DebugHandler& getDebugHandler(std::string_view name);

/// Sets the levels of all handlers, present and future, from TRACE as it stands now.
void readTraceEnvironment();

/// Appends traces to the file at `path` from now on; the empty path means standard error. False,
/// with errno set and nothing changed, if the file cannot be opened.
[[nodiscard]] bool traceFileIs(const std::string& path);

}  // namespace Platform

/// Base of a class that traces: `DRAVO_TRACE(debugHandler(), 5, ...)`.
class Debuggable {
 public:
  explicit Debuggable(Platform::DebugHandler& handler) : handler_(&handler) {}
  explicit Debuggable(std::string_view name) : Debuggable(Platform::getDebugHandler(name)) {}

  Platform::DebugHandler& debugHandler() const { return *handler_; }

 protected:
  ~Debuggable() = default;

 private:
  Platform::DebugHandler* handler_;
};

}  // namespace Dravo

/// `DRAVO_TRACE(handler, 5, "SlotWriter::grow() to ", slots)`. While the level is off this costs
/// one branch and evaluates none of the text.
#define DRAVO_TRACE(handler, level, ...)                 \
  do {                                                   \
    if ((handler).enabled(level)) [[unlikely]]           \
      (handler).trace(level, DRAVO_HERE, {__VA_ARGS__}); \
  } while (false)
