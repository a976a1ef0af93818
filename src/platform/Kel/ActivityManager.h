// The event loop (EventLoop.h) as agents see it: entities.

#pragma once

#include "platform/Kel/Activity.h"
#include "platform/Kel/ActivityLock.h"
#include "platform/Kel/ActivityManagerStatus.h"
#include "platform/Kel/Clock.h"
#include "platform/Kel/FwkActivity.h"

namespace Kel {

#define KEL_ACTIVITY_CONFIG_ATTRS(ATTR) ATTR(Derived, 386, priority)

/// A named activity, on which the notifiees bound to it hear of changes.
class ActivityConfig : public FwkActivity, public HashMapMember {
  KEL_ENTITY(ActivityConfig, KEL_ACTIVITY_CONFIG_ATTRS)
  KEL_CONSTRUCTOR(name, priority)

  ActivityConfig(Name name, U32 priority)
      : FwkActivity(std::move(name)), activity_(*this, priority) {}

  /// Lower numbers run first; the loop's other work has Activity::kDefaultPriority.
  U32 priority() const { return activity_.priority(); }

 private:
  void onPending() override { activity_.schedule(); }
  void run() { deliverPending(); }
  ActivityName activityName() const { return {name()}; }

  MemberActivity<ActivityConfig, &ActivityConfig::run, &ActivityConfig::activityName> activity_{
      *this};
};

#define KEL_ACTIVITY_MANAGER_CONFIG_ATTRS(ATTR)                      \
  ATTR(Value, 258, double, executionTime, ExecutionTime, kEndOfTime) \
  ATTR(Value, 259, String, sysname, Sysname)

/// A singleton. `executionTime` is how many seconds System::doRun() runs for; a handler ends the
/// run by setting it to 0.
class ActivityManagerConfig : public Entity {
  KEL_ENTITY(ActivityManagerConfig, KEL_ACTIVITY_MANAGER_CONFIG_ATTRS)
};

#define KEL_ACTIVITY_MANAGER_ATTRS(ATTR)                 \
  ATTR(Members, 258, ActivityConfig, activity, Activity) \
  ATTR(Effect, 259, bool, enableSmartPtrLockCheck, EnableSmartPtrLockCheck, handleLockCheck)

/// A singleton. `activityIs(name, priority)` gets or creates a named activity.
class ActivityManager : public Entity {
  KEL_ENTITY(ActivityManager, KEL_ACTIVITY_MANAGER_ATTRS)

  Ptr<Clock> clock() const { return singleton<Clock>(); }
  /// Lasts as long as the process.
  ActivityManagerStatus* status() const { return singleton<ActivityManagerStatus>().get(); }

  /// A cell that counts the times the loop goes to sleep; null for none.
  void activityWaitCounterIs(U64* counter);

 private:
  void handleLockCheck();
};

Ptr<ActivityManager> activityManager();

struct ActivityFacility {
  static Ptr<ActivityManagerConfig> activityManagerConfig() {
    return Entity::singleton<ActivityManagerConfig>();
  }
};

namespace System {

/// Runs the event loop for the configured execution time, by default for ever. An exception that
/// escapes a handler ends the process, with its text on standard error and status 1, once what the
/// process has written for the state database has been sent; a database that does not read holds
/// the end up for about a second at most.
void doRun();

}  // namespace System
}  // namespace Kel
