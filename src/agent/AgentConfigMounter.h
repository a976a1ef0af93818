#pragma once

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/Dir.h"

namespace Vantrel {

#define VANTREL_AGENT_CONFIG_MOUNTER_ATTRS(ATTR) ATTR(Arg, 386, Kel::Ptr<CAgent>, agent, Agent)

/// Mounts the entities through which the state database controls and observes an agent, gives the
/// agent the reactors that serve them, and then leaves it. Until then the two hold each other.
class AgentConfigMounter : public Orvel::Mounter {
  KEL_ENTITY(AgentConfigMounter, VANTREL_AGENT_CONFIG_MOUNTER_ATTRS)
  KEL_CONSTRUCTOR(name, agent)

  AgentConfigMounter(Kel::Name name, Kel::Ptr<CAgent> agent)
      : Mounter(std::move(name)), agent_(std::move(agent)) {}

  /// `group` is this mounter's own, and stays open.
  void requestMounts(Orvel::MountGroup& group) const;

  void doMountsComplete(Orvel::MountStatus status,
                        const Kel::Ptr<Orvel::EntityManager>& entityManager) override;

 private:
  void serveConfigAndStatus(const Orvel::EntityManager& entityManager);
  void servePings(const Orvel::EntityManager& entityManager);
  void serveFlushBarriers(const Orvel::EntityManager& entityManager);
};

/// The directory of the process's own entities, which is named after the system. Whoever hosts an
/// agent must have created it.
Kel::Ptr<Kel::Dir> systemRoot(const Orvel::EntityManager& entityManager);

}  // namespace Vantrel
