#include "platform/AgentLogging/LogFunctor.h"

#include <unistd.h>

#include "platform/Kel/Log.h"
#include "platform/Kel/LogManager.h"

namespace AgentLogging {

void LogFunctor::setup(const Kel::String& title) {
  static Kel::LogHandle started("AGENT_PROCESS_STARTED", LOG_INFO, "Process %s started with pid %s",
                                "The process has created its agents.", Kel::NoActionRequired, 0, 1,
                                0);
  Kel::Entity::singleton<Kel::LogManager>()->syslogProcTitleIs(title);
  Kel::log(started, title, ::getpid());
}

}  // namespace AgentLogging
