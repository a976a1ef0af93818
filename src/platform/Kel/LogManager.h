#pragma once

#include <syslog.h>

#include "platform/Kel/Kit.h"

namespace Kel {

#define KEL_LOG_CONFIG_ATTRS(ATTR) ATTR(Value, 258, U32, severityLimit, SeverityLimit, LOG_DEBUG)

/// The state database's "logging/config". Messages of a greater severity number are dropped.
class LogConfig : public Entity {
  KEL_LOGGED_ENTITY(LogConfig, KEL_LOG_CONFIG_ATTRS)
};

#define KEL_LOG_STATUS_ATTRS(ATTR) ATTR(Derived, 258, messagesWritten)

class LogStatus : public Entity {
  KEL_ENTITY(LogStatus, KEL_LOG_STATUS_ATTRS)

  U64 messagesWritten() const;
};

#define KEL_LOG_MANAGER_ATTRS(ATTR)                                                \
  ATTR(Effect, 258, String, syslogProcTitle, SyslogProcTitle, handleSettings)      \
  ATTR(Effect, 259, S32, syslogFacility, SyslogFacility, handleSettings, LOG_USER) \
  ATTR(Effect, 260, Ptr<const LogConfig>, config, Config, handleSettings)          \
  ATTR(Value, 261, Ptr<LogStatus>, status, Status)

/// The singleton that says where the messages of log handles (Log.h) go.
class LogManager : public Entity {
  KEL_ENTITY(LogManager, KEL_LOG_MANAGER_ATTRS)

 private:
  struct KelConfig : LogConfig::NotifieeConst {
    void onSeverityLimit() override;
  };

  void handleSettings();

  KelConfig configWatcher_;
};

}  // namespace Kel
