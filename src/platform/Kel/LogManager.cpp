/*
 * Passes the log manager's settings on to the shared log destination, at once and whenever the
 * watched config's severity limit changes.
 */
#include "platform/Kel/LogManager.h"

#include "platform/Kel/Define.h"
#include "platform/Kel/Log.h"

namespace Kel {

KEL_DEFINE_TYPE(Kel::LogConfig);
KEL_DEFINE_TYPE(Kel::LogStatus);
KEL_DEFINE_TYPE(Kel::LogManager);

U64 LogStatus::messagesWritten() const { return logDestination().messagesWritten; }

void LogManager::handleSettings() {
  logDestination().title = syslogProcTitle();
  logDestination().facility = syslogFacility();
  configWatcher_.notifierIs(config());
  configWatcher_.isRegisteredNotifieeIs(true);
  // Binding runs no handler, so the present limit has to be fetched here.
  configWatcher_.onSeverityLimit();
}

void LogManager::KelConfig::onSeverityLimit() {
  logDestination().severityLimit = notifier() ? notifier()->severityLimit() : LOG_DEBUG;
}

}  // namespace Kel
