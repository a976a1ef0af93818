// What the attribute logs of a process measure. Times are seconds of real time.

#pragma once

#include "platform/Kel/Figure.h"
#include "runtime/String.h"

namespace Kel::NboAttrLog {

struct MountFigures {
  struct Record {
    String peerName;
    double time = 0;
    String mountName;
  };

  void completed(const String& peerName, double seconds, const String& path) {
    if (times.add(seconds)) slowest = {peerName, seconds, path};
  }

  U64 requests = 0;
  Figure times;  // Of the mounts that have succeeded, not counting a wait for an absent path.
  Record slowest;
};

struct Figures {
  MountFigures mounts;        // Those that this process asks for.
  MountFigures remoteMounts;  // Those that it serves.

  U32 flowOuts = 0;
  Figure flowOutsAtCreation;  // The value of flowOuts each time it has risen.
  Figure stepTime;            // Of one flow-out.
  Figure runTime;             // Of all the steps that fill a log once.
  double skipTime = 0;        // Between two runs, with flow-outs left over.

  U64 adapters = 0;
  U64 copiesResumedAfterChange = 0;
};

Figures& figures();

}  // namespace Kel::NboAttrLog
