#pragma once

#include "platform/Kel/Kit.h"

namespace Torvik {

#define TORVIK_AGENT_ID_MANAGER_ATTRS(ATTR) ATTR(Map, 258, Kel::String, U16, agentId, AgentId)

/// Looks process titles up in the file "agent-ids" of the run directory, whose lines read
/// `title=id`. Other lines are skipped, and a missing file knows no titles.
class AgentIdManager : public Kel::Entity {
  KEL_ENTITY(AgentIdManager, TORVIK_AGENT_ID_MANAGER_ATTRS)

  static constexpr U16 kMaxAgentId = 1023;
  static constexpr U16 kNoAgentId = 0xffff;

  /// Reads the file.
  void doInit();
  U16 getAgentId(const Kel::String& title) const {
    return agentIdHas(title) ? agentId(title) : kNoAgentId;
  }
};

}  // namespace Torvik
