#pragma once

#include "platform/Kel/Kit.h"

namespace ZovuRor {

/// Whether this process has asked to be watched, that is, restarted when it stops answering pings.
/// Its agents' registration records pass the request on to whatever supervises it.
bool watchdogEnabled();

#define ZOVUROR_WATCHDOG_ENABLE_ATTRS(ATTR) \
  ATTR(Effect, 258, bool, enabled, Enabled, handleEnabled, watchdogEnabled())

/// Switches the request. The setting outlasts the entity.
class WatchdogEnable : public Kel::Entity {
  KEL_ENTITY(WatchdogEnable, ZOVUROR_WATCHDOG_ENABLE_ATTRS)

 private:
  void handleEnabled();
};

}  // namespace ZovuRor
