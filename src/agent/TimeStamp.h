#pragma once

#include "base/Text.h"

namespace Vantrel {

/// Writes the local time, "2024-03-05 14:07:09.000042 ", cut to fit with its closing NUL.
void getTimeStampCharString(char* buffer, unsigned size);

/// Writes the time stamp and `text` to standard error, as one line.
void printStampedLine(Dravo::TextPieces text);

}  // namespace Vantrel
