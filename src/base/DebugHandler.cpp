/*
 * Keeps the process's table of named trace handlers and works out their level masks from the trace
 * setting. A handler is made when its name is first asked for, with the mask that the stored
 * setting gives it; reading the environment again replaces the setting and recomputes the masks of
 * the handlers that exist. One mutex guards the table, the setting and the output file, and a
 * trace holds it while writing, so that lines from different threads do not mix.
 */
#include "base/DebugHandler.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "base/File.h"
#include "base/Immortal.h"
#include "base/Settings.h"
#include "base/Time.h"

namespace Dravo::Platform {
namespace {

constexpr U32 kAllLevels = 0x3ff;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Turns "0-58" into bits 0 to 5 and 8, which is 0x13f. Text that is not levels gives nullopt, so
// that the caller can take it as part of the name. Empty text gives no levels, and so does a
// reversed range such as "5-3".
std::optional<U32> parseLevels(std::string_view text) {
  if (text == "*") return kAllLevels;
  U32 mask = 0;
  while (!text.empty()) {
    const bool range = text.size() >= 3 && text[1] == '-';
    const char first = text[0];
    const char last = range ? text[2] : first;
    if (!isDigit(first) || !isDigit(last)) return std::nullopt;
    for (char level = first; level <= last; ++level) mask |= 1u << (level - '0');
    text.remove_prefix(range ? 3 : 1);
  }
  return mask;
}

U32 maskFor(const std::string& name, std::string_view setting) {
  U32 mask = 0;
  while (!setting.empty()) {
    std::string_view pattern = takeItem(setting, ",");
    // Names may hold slashes themselves: the last one counts only if levels follow it.
    const std::size_t slash = pattern.rfind('/');
    const auto levels =
        slash == pattern.npos ? std::nullopt : parseLevels(pattern.substr(slash + 1));
    if (levels) pattern = pattern.substr(0, slash);
    // Without flags, `*` matches slashes in a name too.
    if (::fnmatch(std::string(pattern).c_str(), name.c_str(), 0) == 0) {
      mask |= levels.value_or(kAllLevels);
    }
  }
  return mask;
}

struct Tracing {
  std::mutex mutex;
  std::string setting = Settings::trace();
  // Map nodes never move, so references to handlers stay valid as others are added. The optional
  // lets a handler be built in place after its key.
  std::map<std::string, std::optional<DebugHandler>, std::less<>> handlers;
  FileDescriptor file;
};

}  // namespace

void DebugHandler::trace(int level, SourcePosition position, TextPieces text) const {
  const int savedErrno = errno;
  const std::string line =
      concat(timeStamp(), ::getpid(), ' ', name_, ' ', level, ' ', join(text), "  [", position.file,
             ':', position.line, ' ', position.function, "]\n");
  Tracing& tracing = immortal<Tracing>();
  const std::lock_guard lock(tracing.mutex);
  writeAll(tracing.file ? tracing.file.get() : STDERR_FILENO, line);
  errno = savedErrno;
}

DebugHandler& getDebugHandler(std::string_view name) {
  Tracing& tracing = immortal<Tracing>();
  const std::lock_guard lock(tracing.mutex);
  auto entry = tracing.handlers.find(name);
  if (entry == tracing.handlers.end()) {
    // The key goes in first because the handler keeps only a view of its name, which must point at
    // the string in the map.
    entry = tracing.handlers.try_emplace(std::string(name)).first;
    entry->second.emplace(entry->first, maskFor(entry->first, tracing.setting));
  }
  return *entry->second;
}

void readTraceEnvironment() {
  Tracing& tracing = immortal<Tracing>();
  const std::lock_guard lock(tracing.mutex);
  tracing.setting = Settings::trace();
  for (auto& [name, handler] : tracing.handlers) handler->maskIs(maskFor(name, tracing.setting));
}

bool traceFileIs(const std::string& path) {
  FileDescriptor file;
  if (!path.empty()) {
    // Non-blocking, or a pipe that nobody reads would stop the process.
    file.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!file) return false;
  }
  Tracing& tracing = immortal<Tracing>();
  const std::lock_guard lock(tracing.mutex);
  // Closes the previous file under the lock, when no trace can be writing to it.
  tracing.file = std::move(file);
  return true;
}

}  // namespace Dravo::Platform
