#include "agent/CAgent.h"

#include <cstdlib>

#include "agent/AgentConfigMounter.h"
#include "agent/AgentGlobalConfigDirReactor.h"
#include "agent/AgentPingRequestReactor.h"
#include "agent/AgentSsoReadyMonitor.h"
#include "agent/AgentSyncResponseReactor.h"
#include "agent/AgentWarmupReportReactor.h"
#include "agent/MissingHook.h"
#include "agent/PeerStatusDirMounter.h"
#include "agent/RedundancyStatusMounter.h"
#include "agent/TimeStamp.h"
#include "agent/Trace.h"
#include "base/Assert.h"
#include "base/Scheduler.h"
#include "mount/AgentSockNameSm.h"
#include "platform/AgentDirectory/Registration.h"
#include "platform/Kel/Define.h"
#include "platform/Pelko/Util.h"
#include "plugin/AgentPluginLoader.h"
#include "redundancy/SwitchoverGuardSm.h"
#include "stats/AgentFwkStatsSm.h"
#include "stats/AgentHashMapStatsSm.h"
#include "stats/AllocTrackReactor.h"
#include "stats/MountStats.h"

KEL_DEFINE_TYPE(Vantrel::ExtraArg);
KEL_DEFINE_TYPE(Vantrel::CAgent);
KEL_DEFINE_ENUM(Vantrel::CAgent::AgentConfigMounterState);

namespace Vantrel {
namespace {

constexpr double kMallocTrimQuantum = 0.1;

/// What the agents of a process share. The first one creates it, and the process lets it go when
/// it exits. Constant-initialised, so that an agent may be made while static objects are.
struct Shared {
  Kel::Ptr<Olk::TaskSchedulerKelActivity> scheduler;
  Kel::Ptr<Olk::MallocTrimmerSm> trimmer;
};
constinit Shared shared;

Kel::Ptr<Olk::TaskSchedulerKelActivity> newScheduler(const Kel::Name& name) {
  const auto scheduler = Kel::allocate<Olk::TaskSchedulerKelActivity>(name);
  scheduler->threadSanityDisabledIs(true);
  return scheduler;
}

}  // namespace

CAgent::CAgent(Kel::Name name) : Mounter(std::move(name)) { doConstruct(); }

CAgent::~CAgent() = default;

void CAgent::doConstruct() {
  if (std::getenv("AGENT_USE_UNIQUE_TASK_SCHEDULER_IN_TEST")) {
    schedulerIs(newScheduler("mainTest"));
  } else {
    if (!shared.scheduler) {
      shared.scheduler = newScheduler("main");
      Dravo::externalPerThreadSchedulerIs(shared.scheduler->schedulerRoot());
      shared.trimmer = Kel::allocate<Olk::MallocTrimmerSm>(shared.scheduler);
      shared.trimmer->mallocTrimQuantumIs(kMallocTrimQuantum);
    }
    schedulerIs(shared.scheduler);
  }
  mallocTrimmerSmIs(shared.trimmer);
}

void CAgent::entityManagerIs(const Kel::Ptr<Orvel::EntityManager>& entityManager) {
  if (Kel::Kit::assign(entityManager_, entityManager)) entityManagerNotify();
}

void CAgent::doUpdateWarm() { warmIs(entityManager()->allMountsComplete()); }

void CAgent::doInit() { throwMissingHook("CAgent::doInit"); }

void CAgent::handleStageProgressionComplete(const Kel::String&, const Kel::Name&) {
  throwMissingHook("CAgent::doStageProgressionComplete");
}

void CAgent::doStage(const Kel::String&, const Kel::String&) {
  throwMissingHook("CAgent::doStage");
}

void CAgent::doStageForInstance(const Kel::String&, const Kel::String&, const Kel::Name&) {
  throwMissingHook("CAgent::doStageForInstance");
}

// A new round leaves the process behind every earlier change, which makes its answer a barrier.
void CAgent::flushEntityLog() {
  DRAVO_ASSERT(agentSyncConfigEnabled());
  DRAVO_ASSERT(syncConfig(), "the control mounts have not completed yet");
  syncConfig()->syncRequestRoundInc(1);
  if (!syncConfigOrvel()) return;
  syncConfigOrvel()->syncRequestRoundInc(1);
  DRAVO_ASSERT(syncConfig()->syncRequestRound() == syncConfigOrvel()->syncRequestRound());
}

void CAgent::handleFlushEntityLogComplete() {
  AGENT_TRACE(5, "virtual void Vantrel::CAgent::handleFlushEntityLogComplete()");
}

bool CAgent::isPhysicalHardware() const { return Pelko::Util::runningOnPhysicalDut(); }

bool CAgent::shouldWaitForActiveReady() const {
  return waitForActiveReady() && !entityManager()->local() && isSsoStandby(*redundancyStatus()) &&
         (isPhysicalHardware() || std::getenv("AGENT_WAIT_FOR_READY"));
}

void CAgent::handlePeerStatusReady() {
  const Kel::Ptr<CAgent> alive = this;
  printStampedLine({"Active peer of agent ", agentOrvelName(), " is ready"});
  peerStatusDirMounterDel();
  initializedIs(true);
}

}  // namespace Vantrel
