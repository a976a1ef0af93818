#pragma once

#include "platform/Kel/AttrLog/Figures.h"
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

  // The mounts that the process has asked for, then those that it has served.
  using MountStat = NboAttrLog::MountFigures::Record;
  const MountStat& maxMountStat() const { return log_.mounts.slowest; }
  double avgMountTime() const { return log_.mounts.times.average(); }
  U64 mountCompleteCount() const { return log_.mounts.times.count(); }
  U64 mountRequestCount() const { return log_.mounts.requests; }
  const MountStat& maxRemoteMountStat() const { return log_.remoteMounts.slowest; }
  double avgRemoteMountTime() const { return log_.remoteMounts.times.average(); }
  U64 mountRemoteCompleteCount() const { return log_.remoteMounts.times.count(); }
  U64 mountRemoteRequestCount() const { return log_.remoteMounts.requests; }

  U32 maxFlowOutCount() const { return log_.flowOutsAtCreation.max(); }
  U64 totalFlowOutCount() const { return log_.flowOutsAtCreation.count(); }
  U32 currentFlowOutCount() const { return log_.flowOuts; }
  double avgFlowOutRunTime() const { return log_.stepTime.average(); }
  double maxFlowOutRunTime() const { return log_.stepTime.max(); }
  double avgCombinedFlowOutRunTime() const { return log_.runTime.average(); }
  double maxCombinedFlowOutRunTime() const { return log_.runTime.max(); }
  double totalFlowOutSkipTime() const { return log_.skipTime; }
  U64 kelElEntityRefCount() const { return log_.adapters; }
  U64 entityFlowOutVersionChangeCount() const { return log_.copiesResumedAfterChange; }

 private:
  const LoopFigures& loop_ = eventLoop().figures();
  const NboAttrLog::Figures& log_ = NboAttrLog::figures();
};

}  // namespace Kel
