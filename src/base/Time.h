#pragma once

#include <string>

namespace Dravo {

/// Seconds on the machine's monotonic clock, which all processes share. Makes no system call.
double monotonicTime();

/// The local time of day as it leads a line of output: "2024-03-05 14:07:09.000042 ".
std::string timeStamp();

}  // namespace Dravo
