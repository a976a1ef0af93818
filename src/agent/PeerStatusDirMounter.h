// A standby agent does not start until the same agent on the active cell is ready.

#pragma once

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"
#include "platform/Orvel/DirMounter.h"

namespace Vantrel {

#define VANTREL_PEER_STATUS_READY_REACTOR_ATTRS(ATTR)                                         \
  ATTR(Input, 262, const Agent::Status, status, Status, KEL_ON(Ready, handlePeerStatusReady)) \
  ATTR(Arg, 264, Kel::Ptr<CAgent>, agent, Agent)                                              \
  ATTR(Function, 265, handlePeerStatusReady)

/// Ends an agent's wait when its peer's status turns ready.
class PeerStatusReadyReactor : public Kel::Reactor {
  KEL_REACTOR(PeerStatusReadyReactor, VANTREL_PEER_STATUS_READY_REACTOR_ATTRS)
  KEL_CONSTRUCTOR(status, agent)

  PeerStatusReadyReactor(const Kel::Ptr<const Agent::Status>& status, Kel::Ptr<CAgent> agent);
  void kelAdopt(const Kel::Ptr<const Agent::Status>& status, const Kel::Ptr<CAgent>&) {
    statusIs(status);
  }

  void handlePeerStatusReady();
};

#define VANTREL_PEER_STATUS_DIR_MOUNTER_ATTRS(ATTR) \
  ATTR(Arg, 258, Kel::Ptr<CAgent>, agent, Agent)    \
  ATTR(Owned, 259, PeerStatusReadyReactor, readyReactor, ReadyReactor)

/// Mounts the peer's status, from start() on and without a time limit. It and its agent hold each
/// other until the wait ends.
class PeerStatusDirMounter : public Orvel::DirMounter {
  KEL_REACTOR(PeerStatusDirMounter, VANTREL_PEER_STATUS_DIR_MOUNTER_ATTRS)
  KEL_CONSTRUCTOR(rootPath, path, entityManager, clock, agent)

  PeerStatusDirMounter(const Kel::String& rootPath, const Kel::String& path,
                       const Kel::Ptr<Orvel::EntityManager>& entityManager,
                       const Kel::Ptr<const Kel::Clock>& clock, Kel::Ptr<CAgent> agent);

  void handleComplete(const Kel::Ptr<Kel::Entity>& entity) override;
};

inline constexpr Kel::Factory<PeerStatusDirMounter> peerStatusDirMounterFactory;

}  // namespace Vantrel
