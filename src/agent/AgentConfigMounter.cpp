/*
 * Asks for the mounts an agent needs and, once they are complete, hands the mounted entities to
 * the reactors that the agent runs on them. Both stages test the same agent name and the same
 * enabling flags, and build the same paths; if they disagreed, the second would fetch an entity
 * that was never mounted and fail an assertion. When everything is set up, the agent is told to
 * delete its mounter.
 */
#include "agent/AgentConfigMounter.h"

#include <unistd.h>

#include "agent/AgentGlobalConfigDirReactor.h"
#include "agent/AgentPingRequestReactor.h"
#include "agent/AgentSsoReadyMonitor.h"
#include "agent/AgentSyncResponseReactor.h"
#include "agent/AgentWarmupReportReactor.h"
#include "agent/Trace.h"
#include "base/Assert.h"
#include "mount/AgentSockNameSm.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Define.h"
#include "stats/AllocTrackReactor.h"

KEL_DEFINE_TYPE(Vantrel::AgentConfigMounter);

namespace Vantrel {
namespace {

// These two write the configuration of the other agents. The first has none of its own, and no
// status.
constexpr const char* kCliServerName = "BrevlidHelper-CliServer";
constexpr const char* kConfigAgentName = "ConfigAgent";

constexpr const char* kGlobalConfigPath = "agent/config";
constexpr U32 kConfigActivityPriority = 99;

// Used both to mount and to fetch, so the two paths can't drift apart.
Kel::String syncStatusPath() { return Cell::mountpath("agent/sync/status", 0); }
Kel::String pingRequestPath() { return Cell::mountpath("agent/pingRequest", 0); }

/// The status outlives the process, so another process id in it means that this is a new start.
void recordStart(Agent::Status& status) {
  const U32 pid = ::getpid();
  // A status left with pid 812 and read by process 901 gets 901, one more start and a new start
  // time. A second call in process 901 changes nothing.
  if (status.pid() == pid) return;
  status.pidIs(pid);
  status.startCountInc(1);
  status.startTimeIs(Kel::System::currentTime());
}

// The entry is set up here before it is fetched, as requestMounts() doesn't ask for it.
Kel::Ptr<Agent::AllocTrack> allocTrackIn(Kel::Dir& root) {
  const Kel::Ptr<Kel::Dir> offered = root.subdirIs("Agent2Agent");
  offered->entryIs("allocTrack", "Agent::AllocTrack");
  return offered->entityRef<Agent::AllocTrack>("allocTrack");
}

}  // namespace

// Asserts that the root exists, which lets callers dereference the result at once.
Kel::Ptr<Kel::Dir> systemRoot(const Orvel::EntityManager& entityManager) {
  auto root = Kel::globalDir()->entityRef<Kel::Dir>(entityManager.sysname());
  DRAVO_ASSERT(root, "no root directory for the system ", entityManager.sysname());
  return root;
}

void AgentConfigMounter::requestMounts(Orvel::MountGroup& group) const {
  const bool server = agent_->entityManager()->isServer();
  const bool cliServer = agent_->name() == kCliServerName;

  group.doMount({kGlobalConfigPath, "Agent::GlobalConfigDir", "rfc"});
  // Servers and the two writers of configuration take one directory here; every other agent takes
  // the status directory as well.
  if (server || cliServer || agent_->name() == kConfigAgentName) {
    group.doMount({Cell::mountpath("agent/config", 0), "Kel::Dir", "wifc"});
  } else {
    group.doMount({Cell::path("agent/config", 0), "Kel::Dir", "rcI"});
    group.doMount({Cell::path("agent/status", 0), "Kel::Dir", "rcI"});
  }
  // The CLI server gets neither entity, so doMountsComplete() has to skip serveConfigAndStatus()
  // for it, which asserts both.
  if (cliServer) {
    AGENT_TRACE(0,
                "void Vantrel::CAgent::handleInitialized() not mounting agent/config and "
                "agent/status");
  } else {
    group.doMount({agent_->agentCfgName(), "Agent::Config", server ? "wcIf" : "rcIf"});
    group.doMount({agent_->agentStsName(), "Agent::Status", "wcIf"});
  }
  if (agent_->agentSyncConfigEnabled()) {
    group.doMount({agent_->agentSyncCfgName(), "Agent::SyncConfig", "fwc"});
    group.doMount({agent_->agentSyncCfgOrvelName(), "Agent::SyncConfig", "fwc"});
    group.doMount({syncStatusPath(), "Agent::SyncStatusRoot", server ? "fwc" : "r"});
  }
  if (agent_->agentPingResponderEnabled()) {
    group.doMount({pingRequestPath(), "Agent::PingRequest", server ? "rc" : "r"});
    group.doMount({agent_->agentPingResponseName(), "Agent::PingResponse", "fwc"});
  }
}

void AgentConfigMounter::doMountsComplete(Orvel::MountStatus status,
                                          const Kel::Ptr<Orvel::EntityManager>& entityManager) {
  // A failed mount stops here, since everything below fetches entities from those mounts.
  DRAVO_ASSERT(status == Orvel::mountSuccess(), entityManager->getMountFailureDebugInfo());
  // agentConfigMounterDel() may drop the agent's reference to this object while this method still
  // runs; the local pointer keeps it alive until the return.
  const Kel::Ptr<AgentConfigMounter> alive = this;

  if (agent_->name() != kCliServerName) serveConfigAndStatus(*entityManager);
  if (agent_->agentPingResponderEnabled()) {
    servePings(*entityManager);
  } else {
    AGENT_TRACE(1, "agentPingRequestReactor disabled by ", name());
  }
  if (agent_->agentSyncConfigEnabled()) {
    serveFlushBarriers(*entityManager);
  } else {
    AGENT_TRACE(1, "agentSyncConfig disabled by ", name());
  }
  // Comes before the deletion, from which doInit() may run, so a debugger can be attached ahead of
  // it.
  agent_->waitForDebugger();
  // Last, since doInit() may run from here.
  agent_->agentConfigMounterDel();
}

void AgentConfigMounter::serveConfigAndStatus(const Orvel::EntityManager& entityManager) {
  const auto agentGlobalConfigDir =
      entityManager.getEntity<Agent::GlobalConfigDir>(kGlobalConfigPath);
  const auto agentConfig = entityManager.getEntity<Agent::Config>(agent_->agentCfgName());
  const auto agentStatus = entityManager.getEntity<Agent::Status>(agent_->agentStsName());
  // Checked before recordStart() dereferences the status and before the reactors are given any of
  // the three.
  DRAVO_ASSERT(agentGlobalConfigDir);
  DRAVO_ASSERT(agentConfig);
  DRAVO_ASSERT(agentStatus);
  // Recorded before any reactor is created, so they all start with a status that already belongs
  // to this process.
  recordStart(*agentStatus);

  CAgent* const agent = agent_.get();
  const auto activities = Kel::activityManager();
  AGENT_TRACE(1, "Creating agentWarmupReportReactor");
  agent->agentWarmupReportReactorIs(
      activities->activityIs("agentConfigActivity", kConfigActivityPriority), agentConfig,
      agentStatus, agent, activities->clock(), agent->warmupReportingInterval());
  AGENT_TRACE(1, "Creating agentSsoReadyMonitor");
  agent->agentSsoReadyMonitorIs(agentStatus, agent, activities->clock());
  AGENT_TRACE(1, "Creating agentGlobalConfigReactor");
  agent->agentGlobalConfigDirReactorIs(agent->agentOrvelName(), agentGlobalConfigDir, agentStatus,
                                       agent);
  AGENT_TRACE(1, "Creating Agent2Agent/allocTrack mount point");
  const Kel::Ptr<Agent::AllocTrack> allocTrack = allocTrackIn(*systemRoot(entityManager));
  AGENT_TRACE(1, "Creating allocTrackReactor");
  agent->allocTrackReactorIs(agentConfig, allocTrack);
  AGENT_TRACE(1, "Creating agentSockNameSm");
  agent->agentSockNameSmIs(entityManager.sysname(), agentStatus);
}

void AgentConfigMounter::servePings(const Orvel::EntityManager& entityManager) {
  AGENT_TRACE(1, "Creating agentPingRequestReactor");
  const auto agentPingRequest = entityManager.getEntity<Agent::PingRequest>(pingRequestPath());
  const auto agentPingResponse =
      entityManager.getEntity<Agent::PingResponse>(agent_->agentPingResponseName());
  DRAVO_ASSERT(agentPingRequest);
  DRAVO_ASSERT(agentPingResponse);
  // Set before the reactor exists, so that no response of its making can carry the pid of an
  // earlier process.
  agentPingResponse->pidIs(::getpid());
  agent_->agentPingRequestReactorIs(agentPingRequest, agentPingResponse, agent_.get());
}

void AgentConfigMounter::serveFlushBarriers(const Orvel::EntityManager& entityManager) {
  const auto agentSyncStatusRoot = entityManager.getEntity<Agent::SyncStatusRoot>(syncStatusPath());
  const auto agentSyncConfig =
      entityManager.getEntity<Agent::SyncConfig>(agent_->agentSyncCfgName());
  const auto agentSyncConfigOrvel =
      entityManager.getEntity<Agent::SyncConfig>(agent_->agentSyncCfgOrvelName());
  DRAVO_ASSERT(agentSyncConfigOrvel);
  DRAVO_ASSERT(agentSyncStatusRoot);
  DRAVO_ASSERT(agentSyncConfig);
  // Both configs are handed to the agent before the reactor exists, as the reactor is given the
  // agent and may look there.
  agent_->syncConfigIs(agentSyncConfig);
  agent_->syncConfigOrvelIs(agentSyncConfigOrvel);

  AGENT_TRACE(1, "Creating agentSyncResponseReactor");
  // Both rounds are set to 0 before the reactor is created, so it can't take a round left in
  // either entity for a new request.
  agentSyncConfig->syncRequestRoundIs(0);
  agentSyncConfigOrvel->syncRequestRoundIs(0);
  agent_->agentSyncResponseReactorIs(agentSyncConfig, agentSyncConfigOrvel, agentSyncStatusRoot,
                                     agent_.get());
}

}  // namespace Vantrel
