#include "base/Syslog.h"

#include <syslog.h>

#include <cerrno>

#include "base/DebugHandler.h"

namespace Dravo {

void writeSyslog(const char* identity, int priority, const std::string& line) {
  static const Platform::DebugHandler& handler = Platform::getDebugHandler("Syslog");
  DRAVO_TRACE(handler, 0, '<', priority, '>', identity ? identity : program_invocation_short_name,
              ": ", line);
  // The C library keeps one identity for the whole process, so each line sets its own.
  ::openlog(identity, LOG_PID | LOG_NDELAY, priority & LOG_FACMASK);
  ::syslog(priority, "%s", line.c_str());
  ::closelog();
}

void logCanary(const std::string& line) { writeSyslog(nullptr, LOG_LOCAL5 | LOG_DEBUG, line); }

}  // namespace Dravo
