#pragma once

#include <string>

namespace Dravo {

/// Sends one line to syslog under `identity` (null: the program's name); `priority` is a facility
/// and a severity of <syslog.h>.
///
/// The line is also traced at level 0 under the name "Syslog", as "<priority>identity: line",
/// which is where to read it on a machine without a syslog daemon.
void writeSyslog(const char* identity, int priority, const std::string& line);

/// Sends a table's "CANARY: " line to syslog, with facility local5 and priority debug.
void logCanary(const std::string& line);

}  // namespace Dravo
