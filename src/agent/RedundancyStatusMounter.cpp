/*
 * Hands a mounted redundancy status to the agent that needs it. Once the mounts complete, the
 * mounter either stores the status at once or sets up a reactor that waits for the status to be
 * initialised and then calls the same doStoreStatus(). The agent's override stores the status,
 * filtered where the entity manager is not a server, and then has the agent drop the mounter. As
 * the mounter owns the reactor, storing can end the life of both, so both callers hold a counted
 * pointer across the call.
 */
#include "agent/RedundancyStatusMounter.h"

#include "agent/MissingHook.h"
#include "agent/Trace.h"
#include "base/Assert.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Vantrel::RedundancyStatusSm);
KEL_DEFINE_TYPE(Vantrel::RedundancyStatusMounter);
KEL_DEFINE_TYPE(Vantrel::RedundancyStatusAgentMounter);

namespace Vantrel {

RedundancyStatusSm::RedundancyStatusSm(const Kel::Ptr<Redundancy::RedundancyStatus>& status,
                                       RedundancyStatusMounter* mounter)
    : redundancyStatusMounter_(mounter) {
  redundancyStatusIs(status);
}

void RedundancyStatusSm::handleInitialized() {
  DRAVO_ASSERT(redundancyStatus()->initialized());
  AGENT_TRACE(5,
              "void Vantrel::RedundancyStatusSm::handleInitialized() redundancy status is "
              "initialized");
  // The reactor has only a plain pointer to its mounter. Without this counted one, storing could
  // destroy the mounter and this reactor while the call is still running.
  const Kel::Ptr<RedundancyStatusMounter> mounter = redundancyStatusMounter();
  mounter->doStoreStatus(redundancyStatus());
}

void RedundancyStatusMounter::doMountsComplete(
    Orvel::MountStatus status, const Kel::Ptr<Orvel::EntityManager>& entityManager) {
  DRAVO_ASSERT(status == Orvel::mountSuccess(), entityManager->getMountFailureDebugInfo());
  const auto redundancyStatus = entityManager->getEntity<Redundancy::RedundancyStatus>(pathname());
  DRAVO_ASSERT(redundancyStatus);
  const Kel::Ptr<RedundancyStatusMounter> alive = this;

  // Only a supervisor that is not the provider and finds the status uninitialised goes on to wait.
  // On any other cell type even an uninitialised status is stored as it is.
  if (Cell::cellType() != "supervisor" || redundancyStatusProvider() ||
      redundancyStatus->initialized()) {
    return doStoreStatus(redundancyStatus);
  }
  AGENT_TRACE(5,
              "virtual void Vantrel::RedundancyStatusMounter::doMountsComplete(Orvel::MountStatus, "
              "const Ptr&) wait for redundancy status to initialize");
  // The mounter owns the reactor, so the wait ends if the mounter goes away first.
  redundancyStatusSmIs(redundancyStatus, this);
}

void RedundancyStatusMounter::doStoreStatus(const Kel::Ptr<Redundancy::RedundancyStatus>&) {
  throwMissingHook("RedundancyStatusMounter::doStoreStatus");
}

void RedundancyStatusAgentMounter::doStoreStatus(
    const Kel::Ptr<Redundancy::RedundancyStatus>& status) {
  AGENT_TRACE(5,
              "virtual void Vantrel::RedundancyStatusAgentMounter::doStoreStatus(const Ptr&) red "
              "status ",
              Kel::objectText(status.get()), " for agent ", agent_->agentOrvelName());
  const Kel::Ptr<Orvel::EntityManager> entityManager = agent_->entityManager();
  AGENT_TRACE(9, "em->isServer(): ", entityManager->isServer());

  Kel::Ptr<Redundancy::RedundancyStatus> chosen = status;
  if (!entityManager->isServer()) {
    // The manager must be set before the next statement, which reads the filtered status from it.
    // On a server no manager is made here and the status is stored as it came.
    agent_->redundancyStatusMgrIs(
        Redundancy::Agent::redundancyStatusManagerFactory(entityManager, status));
    chosen = agent_->redundancyStatusMgr()->filteredStatus();
  }
  AGENT_TRACE(9, "redundancy status ", Kel::objectText(chosen.get()),
              " manager: ", Kel::objectText(agent_->redundancyStatusMgr().get()));
  agent_->redundancyStatusIs(chosen);
  // Comes last because it gives up the agent's hold on this mounter, and agent_ is a member of it.
  agent_->redundancyStatusMounterDel();
}

}  // namespace Vantrel
