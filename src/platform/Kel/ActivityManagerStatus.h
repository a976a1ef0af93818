#pragma once

#include "platform/Kel/EventLoop.h"
#include "platform/Kel/Kit.h"

namespace Kel {

/// What the runtime has measured of itself since the process began. Times are in seconds.
class ActivityManagerStatus : public Entity {
  KEL_ENTITY(ActivityManagerStatus, KEL_NO_ATTRS)

  U64 activityMgrLoopCounter() const { return loop_.turns; }
  U32 maxActivitiesPerCycle() const { return loop_.activitiesPerTurn.max(); }
  float avgActivitiesPerCycle() const { return loop_.activitiesPerTurn.average(); }
  U32 maxQueuedActivitiesPerCycle() const { return loop_.queuedPerTurn.max(); }
  float avgQueuedActivitiesPerCycle() const { return loop_.queuedPerTurn.average(); }
  double maxIOWaitTime() const { return loop_.waitTime.max(); }
  double avgIOWaitTime() const { return loop_.waitTime.average(); }
  double maxActivityTime() const { return loop_.activityTime.max(); }
  double avgActivityTime() const { return loop_.activityTime.average(); }
  String maxActivityName() const { return loop_.slowestName; }
  U32 maxActivityPrio() const { return loop_.slowestPriority; }
  U32 maxFdsPerCycle() const { return loop_.fdsPerTurn.max(); }
  float avgFdsPerCycle() const { return loop_.fdsPerTurn.average(); }

 private:
  const LoopFigures& loop_ = eventLoop().figures();
};

}  // namespace Kel
