#include "platform/Torvik/AgentIdManager.h"

#include "base/File.h"
#include "base/RunDir.h"
#include "base/Text.h"
#include "platform/Kel/Define.h"

namespace Torvik {

KEL_DEFINE_TYPE(Torvik::AgentIdManager);

void AgentIdManager::doInit() {
  agentIdDelAll();
  const std::string contents = Dravo::readFile(Dravo::runDirEntry("", "agent-ids")).value_or("");
  for (std::string_view rest = contents; !rest.empty();) {
    std::string_view line = Dravo::takeItem(rest, "\n");
    const std::string_view title = Dravo::takeItem(line, "=");
    U64 id;
    if (Dravo::parseDecimal(line, kMaxAgentId, id)) agentIdIs(title, static_cast<U16>(id));
  }
}

}  // namespace Torvik
