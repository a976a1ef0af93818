#include "base/Time.h"

#include <cstdio>
#include <ctime>

namespace Dravo {

double monotonicTime() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string timeStamp() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%F %T", &local);
  std::snprintf(text + length, sizeof text - length, ".%06ld ", now.tv_nsec / 1000);
  return text;
}

}  // namespace Dravo
