/*
 * Holds back a standby agent until its peer on the active cell reports ready. The mounter brings
 * in the peer's status read-only and looks at it once, on arrival. If the peer isn't ready by
 * then, a reactor watches the status from there on. Both ways end in the agent's
 * handlePeerStatusReady().
 */
#include "agent/PeerStatusDirMounter.h"

#include "agent/Trace.h"
#include "base/Assert.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Vantrel::PeerStatusReadyReactor);
KEL_DEFINE_TYPE(Vantrel::PeerStatusDirMounter);

namespace Vantrel {

PeerStatusReadyReactor::PeerStatusReadyReactor(const Kel::Ptr<const Agent::Status>& status,
                                               Kel::Ptr<CAgent> agent)
    : agent_(std::move(agent)) {
  statusIs(status);
}

void PeerStatusReadyReactor::handlePeerStatusReady() {
  // A change to not ready is ignored, and the wait goes on.
  if (status()->ready()) agent()->handlePeerStatusReady();
}

PeerStatusDirMounter::PeerStatusDirMounter(const Kel::String& rootPath, const Kel::String& path,
                                           const Kel::Ptr<Orvel::EntityManager>& entityManager,
                                           const Kel::Ptr<const Kel::Clock>& clock,
                                           Kel::Ptr<CAgent> agent)
    : DirMounter(rootPath, path, "Agent::Status", "r", entityManager, clock),
      agent_(std::move(agent)) {}

void PeerStatusDirMounter::handleComplete(const Kel::Ptr<Kel::Entity>& entity) {
  AGENT_TRACE(0, "PeerStatusDirMounter::handleComplete(): ", path(), " ",
              Kel::objectText(entity.get()));
  AGENT_TRACE(0, "entity ", Kel::objectText(entity.get()));
  if (!agent()) return;
  const auto status = Kel::dynamicCast<Agent::Status>(entity);
  DRAVO_ASSERT(status);
  // A peer that is already ready may never change again, so its present value has to be tested
  // here.
  if (status->ready()) {
    agent()->handlePeerStatusReady();
  } else {
    readyReactorIs(status, agent());
  }
}

}  // namespace Vantrel
