/*
 * Puts the local time in front of lines written to standard error.
 */
#include "agent/TimeStamp.h"

#include <cstdio>

#include "base/Time.h"

namespace Vantrel {

void getTimeStampCharString(char* buffer, unsigned size) {
  std::snprintf(buffer, size, "%s", Dravo::timeStamp().c_str());
}

void printStampedLine(Dravo::TextPieces text) {
  // A stamp takes 27 characters and its NUL.
  char stamp[30];
  getTimeStampCharString(stamp, sizeof stamp);
  std::fprintf(stderr, "%s%s\n", stamp, Dravo::join(text).c_str());
}

}  // namespace Vantrel
