#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Olk/TimerTask.h"

/// The attributes of a reactor that publishes statistics every `pollPeriod` seconds. A pass happens
/// only inside the run of `collectTask`, and arms the next one whatever goes wrong.
#define STATS_COLLECTOR_ATTRS(ATTR)                                                         \
  ATTR(Input, 135, Olk::TimerTask, collectTask, CollectTask, KEL_ON(TaskRun, collectStats)) \
  ATTR(Function, 136, collectStats)                                                         \
  ATTR(Function, 137, scheduleCollectStats)                                                 \
  ATTR(Effect, 138, double, pollPeriod, PollPeriod, handlePollPeriod, 60.0)                 \
  ATTR(Function, 139, handlePollPeriod)                                                     \
  ATTR(Value, 140, bool, initialized, Initialized)                                          \
  ATTR(Function, 141, handleInitialized)
