#pragma once

#include "runtime/String.h"

namespace AgentLogging {

struct LogFunctor {
  /// Logs under `title` from now on, and begins with the message that the process has started.
  static void setup(const Kel::String& title);
};

}  // namespace AgentLogging
