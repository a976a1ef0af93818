// The way of an agent from `initialized` to doInit(). What it mounts on the way, and the reactors
// that serve those mounts, are in AgentConfigMounter.cpp.

#include <limits>

#include "agent/AgentConfigMounter.h"
#include "agent/CAgent.h"
#include "agent/RedundancyStatusMounter.h"
#include "agent/Trace.h"
#include "base/Assert.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Dir.h"
#include "platform/Toggle/Toggle.h"
#include "platform/Zeeko/Zeeko.h"
#include "plugin/AgentPluginLoader.h"
#include "stats/AgentFwkStatsSm.h"
#include "stats/AgentHashMapStatsSm.h"

namespace Vantrel {
namespace {

Toggle fwkStatsToggle("FwkStats");
Toggle hashMapStatsToggle("HashMapStats");

// The manager normally comes from the agent's own entity manager. Only the agent "Orvel" with
// FwkStats on gets one by system name, with the local mode off.
Kel::Ptr<KelPelko::EntityManager> tableManagerFor(const CAgent& agent) {
  if (agent.name() != "Orvel" || !fwkStatsToggle.isOn()) {
    return KelPelko::getEntityManager(agent.entityManager());
  }
  // The state database holds its entities itself, yet others are to read its statistics.
  AGENT_TRACE(1, "handleInitialized creating PelkoEntityManager in a non-local mode for Orvel");
  return KelPelko::getEntityManager(agent.entityManager()->sysname(), false);
}

}  // namespace

// For the name "Foo", "agent/status" becomes "agent/status/Foo". The name must be settled before a
// path is built; handleInitialized() replaces an empty one with name().
Kel::String CAgent::agentMountPath(const Kel::String& prefix) const {
  return prefix + "/" + agentOrvelName();
}

// Unlike the other names, this one doesn't go through Cell::mountpath().
Kel::String CAgent::agentGlobalCfgName() const { return agentMountPath("agent/config*"); }

Kel::String CAgent::agentCfgName() const {
  return Cell::mountpath(agentMountPath("agent/config"), 0);
}

Kel::String CAgent::agentStsName() const {
  return Cell::mountpath(agentMountPath("agent/status"), 0);
}

Kel::String CAgent::agentPingResponseName() const {
  return Cell::mountpath(agentMountPath("agent/pingResponse"), 0);
}

Kel::String CAgent::agentSyncCfgName() const {
  return Cell::mountpath(agentMountPath("agent/sync/config"), 0);
}

Kel::String CAgent::agentSyncCfgOrvelName() const {
  return Cell::mountpath(agentMountPath("agent/sync/configOrvel"), 0);
}

// Runs on each change of `initialized`. Turning it off clears `initHandled`, which in turn makes
// evaluateStartupReady() withdraw `startupReady`.
void CAgent::handleInitialized() {
  if (!initialized()) return initHandledIs(false);
  AGENT_TRACE(5, "handleInitialized agent:", name());
  DRAVO_ASSERT(entityManager());
  pelkoEntityManagerIs(tableManagerFor(*this));
  DRAVO_ASSERT(pelkoEntityManager_);
  waitForDebugger();

  const Kel::Ptr<Kel::Dir> root = systemRoot(*entityManager());
  // The cell's id is read from this entry, and the cell path is derived from the id.
  root->entryIs("cell", "Cell::Status");
  cellIdIs(root->entityRef<Cell::Status>("cell")->cellId());
  cellPathIs(Cell::branch(cellId()));
  if (agentOrvelName().empty()) agentOrvelNameIs(name());
  if (agentDirName().empty()) agentDirNameIs(name());
  agentPluginLoaderIs();
  agentPluginContextIs();

  // Creating the mounter calls handleAgentConfigMounter(), which records that the mounts have
  // started.
  const auto mounter = agentConfigMounterIs("agentConfigMounter", this);
  const auto mounts = entityManager()->getMountGroup(mounter);
  mounter->requestMounts(*mounts);
  // Asks for 2147483647, which in effect means as many as the system allows, since setMaxFdLimit()
  // lowers the figure to the system's maximum.
  setMaxFdLimit(std::numeric_limits<S32>::max());
  entityManager()->localRootPathIs(
      Dravo::concat("/", entityManager()->sysname(), "/", localAgentPluginDirName(), "/"));
  root->subdirIs(localAgentPluginDirName());
  mounts->doClose(false, "", 0.0);

  // A status that was supplied beforehand is used as it is, and evaluateStartupReady() doesn't
  // care where it came from.
  if (!redundancyStatus()) mountRedundancyStatus();
  // Must stay last. It triggers evaluateStartupReady(), which can go on to doInit() within this
  // very call if the mounts are already there.
  initHandledIs(true);
}

// Uses a mount group of its own, so this status and the agent's config mounts are requested and
// closed separately. Only a server's entity manager mounts it for writing.
void CAgent::mountRedundancyStatus() {
  const Kel::String path = Cell::mountpath("redundancy/status", 0);
  const auto mounts = entityManager()->getMountGroup(
      redundancyStatusMounterIs("redundancyStatusMounter", path, redundancyStatusProvider(), this));
  mounts->doMount({path, "Redundancy::RedundancyStatus", entityManager()->isServer() ? "w" : "rO"});
  mounts->doClose(false, "", 0.0);
}

// Derives the state from the mounter's existence: its creation moves 0 to 1, its removal 1 to 2.
// No branch leads back from mountsCompleted, so a mounter created after that leaves the state
// alone.
void CAgent::handleAgentConfigMounter() {
  if (agentConfigMounter() && agentConfigMounterState() == mountsNotStarted) {
    agentConfigMounterStateIs(mountsStarted);
  } else if (!agentConfigMounter() && agentConfigMounterState() == mountsStarted) {
    agentConfigMounterStateIs(mountsCompleted);
  }
}

// Called whenever one of the conditions changes, so they may be met in any order. The order of the
// tests decides only which missing condition is traced, apart from the first.
void CAgent::evaluateStartupReady() {
  AGENT_TRACE(5, "void Vantrel::CAgent::evaluateStartupReady() for agent ", agentOrvelName());
  const auto trace = [this](const char* state) {
    AGENT_TRACE(5, "evaluateStartupReady ", agentOrvelName(), state);
  };
  // The only case that takes `startupReady` back. The waiting cases below leave it unchanged, so
  // an agent that has started isn't withdrawn when, say, its redundancy status goes away.
  if (!initHandled()) {
    trace(" initialization not finished.");
    startupReadyIs(false);
  } else if (!redundancyStatus()) {
    // The sync config counts only for an agent that enables it; without that test, an agent that
    // has it disabled could wait here for ever.
    trace(" waiting for redundancy status mount.");
  } else if (agentSyncConfigEnabled() && !syncConfig()) {
    trace(" waiting for agent sync config mount.");
  } else if (agentConfigMounterState() != mountsCompleted) {
    trace(" waiting for agentConfigMounter to complete mounts.");
  } else {
    trace(" all mounts ready, set startupReady.");
    startupReadyIs(true);
  }
}

void CAgent::handleAgentStartup() {
  AGENT_TRACE(5, "void Vantrel::CAgent::handleAgentStartup() for agent ", agentOrvelName());
  // The effect also fires when `startupReady` falls to false, and there is nothing to undo then.
  if (!startupReady()) {
    AGENT_TRACE(9, "Agent not ready for startup.");
    return;
  }
  DRAVO_ASSERT(initialized() && initHandled());
  Zeeko::defaultZeekoNameIs(agentOrvelName());
  Kel::activityManager()->activityWaitCounterIs(Zeeko::write("activityWait"));
  // The statistics objects are created after this, so doInit() can't use them.
  doInit();
  if (fwkStatsToggle.isOn()) {
    AGENT_TRACE(1, "Creating agentFwkStatsSm");
    agentFwkStatsSmIs(pelkoEntityManager(), Kel::activityManager()->status(), scheduler(),
                      agentOrvelName());
  }
  if (hashMapStatsToggle.isOn()) {
    AGENT_TRACE(1, "Creating agentHashMapStatsSm");
    agentHashMapStatsSmIs(pelkoEntityManager(), scheduler(), agentOrvelName());
  }
}

}  // namespace Vantrel
