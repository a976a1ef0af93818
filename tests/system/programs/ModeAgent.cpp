// The agent program of the tests of redundancy hooks and start-up modes. Its agent "Mode" prints
// each hook as it is called, and the mode in which it starts.

#include <cstdio>
#include <iterator>

#include "agent/CAgent.h"
#include "base/Assert.h"
#include "container/VantrelLib.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/Define.h"
#include "redundancy/AgentStartupModeSm.h"
#include "redundancy/RedundancyModeActiveSm.h"
#include "redundancy/SsoStageSm.h"

namespace {

void say(const char* line) { std::fprintf(stderr, "%s\n", line); }

}  // namespace

class ModeHooks : public Redundancy::RedundancyModeActiveHelper {
  KEL_OBJECT(ModeHooks, KEL_NO_ATTRS)

  void doStandby() override { say("doStandby"); }
  void doActive() override { say("doActive"); }
};

class CardPowerSm : public Redundancy::StageSmMgr::SsoStageSm {
  KEL_REACTOR(CardPowerSm, KEL_NO_ATTRS)

  CardPowerSm(const Kel::Ptr<const Redundancy::RedundancyStatus>& status,
              const Kel::Ptr<Stage::AgentStatus>& agentStatus, const Stage::AgentStatusKey& key,
              const Kel::String& stageName)
      : SsoStageSm(status, agentStatus, key, stageName) {
    handleInitialized();
  }

  void createSm() override { say("createSm"); }
};

#define MODE_AGENT_ATTRS(ATTR)                                                               \
  ATTR(Owned, 500, Redundancy::RedundancyModeActiveSm, modeActiveSm, ModeActiveSm)           \
  ATTR(Owned, 501, CardPowerSm, cardPowerSm, CardPowerSm)                                    \
  ATTR(Owned, 502, Agent::StartupModeSm, startupModeSm, StartupModeSm)                       \
  ATTR(Value, 503, Kel::Ptr<Agent::StartupModeConfig>, startupModeConfig, StartupModeConfig) \
  ATTR(Value, 504, Kel::Ptr<Agent::StartupModeStatus>, startupModeStatus, StartupModeStatus)

class ModeAgent : public Vantrel::CAgent {
  KEL_ENTITY(ModeAgent, MODE_AGENT_ATTRS)

  void doInit() override {
    const auto mounts = entityManager()->getMountGroup(this);
    mounts->doMount({startupStatusPath(), "Agent::StartupStatus", "wc"});
    mounts->doMount({startupConfigPath(), "Agent::StartupConfig", "rc"});
    mounts->doMount({stageStatusPath(), "Stage::AgentStatus", "wc"});
    mounts->doClose();
  }

  void doMountsComplete(Orvel::MountStatus status,
                        const Kel::Ptr<Orvel::EntityManager>& manager) override {
    DRAVO_ASSERT(status == Orvel::mountSuccess(), manager->getMountFailureDebugInfo());
    decideStartupMode(*manager);
    followRedundancy(*manager);
  }

  // The decision is stored once the state database holds it.
  void handleFlushEntityLogComplete() override { say("startup stored"); }

 private:
  static Kel::String startupStatusPath() { return Cell::path("agent/startupStatus/Mode"); }
  static Kel::String startupConfigPath() { return Cell::path("agent/startupConfig/Mode"); }
  static Kel::String stageStatusPath() { return Cell::path("stage/agentStatus/Mode"); }

  void decideStartupMode(const Orvel::EntityManager& manager) {
    startupModeConfigIs(Agent::startupModeConfigFactory(false, false));
    startupModeStatusIs(Agent::startupModeStatusFactory());
    startupModeSmIs(startupModeConfig(), startupModeStatus(),
                    manager.getEntity<Agent::StartupConfig>(startupConfigPath()),
                    manager.getEntity<Agent::StartupStatus>(startupStatusPath()));
    std::fprintf(stderr, "startup mode %s\n",
                 valueToStrep(startupModeStatus()->startupMode()).charPtr());
    startupModeConfig()->startupCompleteIs(true);
    flushEntityLog();
  }

  void followRedundancy(const Orvel::EntityManager& manager) {
    modeActiveSmIs(redundancyStatus(), Kel::allocate<ModeHooks>(),
                   Redundancy::redundancyModeActiveConfigFactory());
    const Kel::String stage =
        Redundancy::StageSmMgr::StageSmMgrConstants::cardPowerSwitchoverStageName();
    cardPowerSmIs(redundancyStatus(), manager.getEntity<Stage::AgentStatus>(stageStatusPath()),
                  Stage::AgentStatusKey(name(), stage, "default"), stage);
  }
};

KEL_DEFINE_TYPE(ModeHooks);
KEL_DEFINE_TYPE(CardPowerSm);
KEL_DEFINE_TYPE(ModeAgent);

int main(int argc, char** argv) {
  const auto container = agentContainerIs("Mode", argc, argv);
  container->doAddAgent("Mode", "ModeAgent", "");
  container->doRunAgents();
}
