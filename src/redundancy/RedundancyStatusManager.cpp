/*
 * Keeps a second redundancy status in step with a source status and holds back part of it while
 * the entity manager is read-only. The manager creates the copy and the reactor that fills it, and
 * has a stage looked at again when its declaration changes. The reactor does not queue what it
 * holds back: it leaves the copy as it is, and handleReadOnly() reads the source again once
 * writing is possible.
 */
#include "redundancy/RedundancyStatusManager.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"
#include "redundancy/RedundancyStatusSm.h"

KEL_DEFINE_TYPE(Redundancy::Agent::RedundancyStatusManager);
KEL_DEFINE_TYPE(Redundancy::Agent::RedundancyStatusSm);

namespace Redundancy::Agent {
namespace {

constinit Kel::TraceHandle trace("Switchover");

}  // namespace

RedundancyStatusManager::RedundancyStatusManager(Kel::Ptr<const Orvel::EntityManager> entityManager,
                                                 Kel::Ptr<const RedundancyStatus> source)
    : entityManager_(std::move(entityManager)), redundancyStatus_(std::move(source)) {
  handleInitialized();
}

RedundancyStatusManager::~RedundancyStatusManager() = default;

void RedundancyStatusManager::handleInitialized() {
  KEL_TRACE(trace, 8, "void Redundancy::Agent::RedundancyStatusManager::handleInitialized()");
  initializedIs(true);
  redundancyReactorIs(redundancyStatus(), entityManager(), filteredStatusIs("filtered"), this);
}

void RedundancyStatusManager::handleOrvelIndependent(const Kel::String& stageName) {
  KEL_TRACE(trace, 8,
            "void Redundancy::Agent::RedundancyStatusManager::handleOrvelIndependent(Kel::String) "
            "stageName=",
            stageName);
  // Evaluates the stage anew, so one that the source reached earlier gets through as soon as it is
  // declared. The reactor is null until handleInitialized() has made it.
  if (redundancyReactor()) redundancyReactor()->handleStage(stageName);
}

RedundancyStatusSm::RedundancyStatusSm(const Kel::Ptr<const RedundancyStatus>& source,
                                       const Kel::Ptr<const Orvel::EntityManager>& entityManager,
                                       Kel::Ptr<RedundancyStatus> filtered,
                                       RedundancyStatusManager* user)
    : filteredStatus_(std::move(filtered)), user_(user) {
  DRAVO_ASSERT(source && entityManager);
  entityManagerIs(entityManager);
  redundancyStatusIs(source);
  copyUnfiltered();
  // If writing is possible, this copies the stages while handleMode() still returns early. The
  // mode follows in handleInitialized(), so the copy does not turn active ahead of its stages.
  handleReadOnly();
  handleInitialized();
}

void RedundancyStatusSm::handleInitialized() {
  KEL_TRACE(trace, 8, "void Redundancy::Agent::RedundancyStatusSm::handleInitialized()");
  initializedIs(true);
  handleMode();
  handleReadOnly();
}

bool RedundancyStatusSm::tooEarly() const {
  if (!initialized()) KEL_TRACE(trace, 9, "Returning because still uninitialized.");
  return !initialized();
}

void RedundancyStatusSm::copyUnfiltered() {
  const Kel::Ptr<const RedundancyStatus> source = redundancyStatus();
  filteredStatus()->protocolIs(source->protocol());
  filteredStatus()->hwModeIs(source->hwMode());
  filteredStatus()->activeCellIdIs(source->activeCellId());
  filteredStatus()->peerModeIs(source->peerMode());
  filteredStatus()->peerActiveIs(source->peerActive());
  filteredStatus()->initializedIs(source->initialized());
}

void RedundancyStatusSm::handleMode() {
  KEL_TRACE(trace, 8, "void Redundancy::Agent::RedundancyStatusSm::handleMode()");
  if (tooEarly()) return;
  const RedundancyMode mode = redundancyStatus()->mode();
  // The copy keeps its earlier mode: if it shows switchover when the source turns active, it stays
  // at switchover until handleReadOnly() calls here again.
  if (mode == redundancyModeActive && entityManager()->locallyReadOnly()) return;
  filteredStatus()->modeIs(mode);
}

void RedundancyStatusSm::handleStage(const Kel::String& stageName) {
  KEL_TRACE(
      trace, 8,
      "void Redundancy::Agent::RedundancyStatusSm::handleStage(Kel::String) stage: ", stageName);
  if (tooEarly()) return;
  // Deletion does not depend on read-only. A stage that is set but undeclared takes neither branch
  // while read-only, so the copy stays unchanged.
  if (!redundancyStatus()->switchoverStage(stageName)) {
    filteredStatus()->switchoverStageDel(stageName);
  } else if (!entityManager()->locallyReadOnly() || user()->orvelIndependent(stageName)) {
    filteredStatus()->switchoverStageIs(stageName, true);
  }
}

void RedundancyStatusSm::handleReadOnly() {
  KEL_TRACE(trace, 8,
            "void Redundancy::Agent::RedundancyStatusSm::handleReadOnly() locallyReadOnly: ",
            entityManager()->locallyReadOnly());
  if (entityManager()->locallyReadOnly()) return;
  const Kel::Ptr<const RedundancyStatus> source = redundancyStatus();
  for (const auto& stage : source->switchoverStage()) {
    // Adding is enough here, since handleStage() deletes cleared stages even while read-only.
    if (stage.value) filteredStatus()->switchoverStageIs(stage.key, true);
  }
  // Comes last because a follower that works like SsoStageSm would, on seeing active first, create
  // its machines without marking its stage complete.
  handleMode();
}

}  // namespace Redundancy::Agent
