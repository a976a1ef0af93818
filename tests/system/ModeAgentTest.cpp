// An agent process that follows its supervisor's redundancy mode, and decides how it starts.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Redundancy/RedundancyStatus.h"
#include "platform/Stage/Stage.h"
#include "platform/Startup/Startup.h"
#include "system/SystemFixture.h"

namespace {

using testing::ElementsAre;

class ModeAgentTest : public SystemFixture {
 protected:
  /// Starts programs/ModeAgent.cpp, whose agent is named "Mode".
  ChildProcess startModeAgent() {
    client.roundTrip();
    return ChildProcess({MODE_AGENT});
  }

  /// The lines that `agent` has printed that are among `lines`.
  static std::vector<std::string> printedOf(ChildProcess& agent,
                                            const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    std::istringstream output(agent.output());
    for (std::string line; std::getline(output, line);) {
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) found.push_back(line);
    }
    return found;
  }

  /// Runs until `agent` has handled all that the test has sent it so far.
  void sync(const std::string& agentName, U32 round) {
    client.mount<Agent::Config>(Cell::path("agent/config/" + agentName), "w")
        ->warmupReportRequestIs(round);
    const auto own = client.mount<Agent::Status>(Cell::path("agent/status/" + agentName), "r");
    ASSERT_TRUE(runUntil([&] { return own->warmupReport() == round; }));
  }
};

TEST_F(ModeAgentTest, GoesFromStandbyThroughTheSwitchoverStageToActiveCallingEachHookOnce) {
  const auto cell =
      client.mount<Redundancy::RedundancyStatus>(Cell::path("redundancy/status"), "wc");
  cell->modeIs(Redundancy::redundancyModeStandby);
  const auto stages = client.mount<Stage::AgentStatus>(Cell::path("stage/agentStatus/Mode"), "rc");
  const Stage::AgentStatusKey reached("Mode", "CardPowerAgents", "default");

  ChildProcess agent = startModeAgent();
  ASSERT_TRUE(prints(agent, "doStandby"));
  cell->modeIs(Redundancy::redundancyModeSwitchover);
  cell->switchoverStageIs("Other", true);
  cell->switchoverStageIs("CardPowerAgents", false);
  sync("Mode", 1);
  EXPECT_FALSE(agent.printed("createSm"));
  EXPECT_FALSE(stages->complete(reached));

  cell->switchoverStageIs("CardPowerAgents", true);
  ASSERT_TRUE(runUntil([&] { return stages->complete(reached); }));
  EXPECT_TRUE(agent.printed("createSm"));
  EXPECT_FALSE(agent.printed("doActive"));

  cell->modeIs(Redundancy::redundancyModeActive);
  ASSERT_TRUE(prints(agent, "doActive"));
  cell->modeIs(Redundancy::redundancyModeStandby);
  cell->modeIs(Redundancy::redundancyModeSwitchover);
  cell->modeIs(Redundancy::redundancyModeActive);
  sync("Mode", 2);
  EXPECT_THAT(printedOf(agent, {"doStandby", "createSm", "doActive"}),
              ElementsAre("doStandby", "createSm", "doActive"));
  EXPECT_TRUE(agent.running());
}

TEST_F(ModeAgentTest, TheLimitOnHitlessRestartsHoldsAcrossRestarts) {
  const auto limit =
      client.mount<Agent::StartupConfig>(Cell::path("agent/startupConfig/Mode"), "wc");
  limit->windowIs(600);
  limit->numAllowedIs(2);
  const auto history =
      client.mount<Agent::StartupStatus>(Cell::path("agent/startupStatus/Mode"), "rc");

  // The first start finds nothing stored. After two hitless restarts the limit is reached, and the
  // hitfull start that it forces forgets them.
  const struct {
    const char* mode;
    U32 restarts;
  } starts[] = {{"startupModeHitfull", 0},
                {"startupModeHitlessAgentRestart", 1},
                {"startupModeHitlessAgentRestart", 2},
                {"startupModeHitfull", 0},
                {"startupModeHitlessAgentRestart", 1}};
  for (const auto& start : starts) {
    ChildProcess agent = startModeAgent();
    ASSERT_TRUE(prints(agent, "startup stored"));
    EXPECT_TRUE(agent.printed(std::string("startup mode ") + start.mode)) << agent.output();
    client.roundTrip();
    EXPECT_EQ(history->hitlessAgentRestart().size(), start.restarts);
    EXPECT_EQ(history->nextStartupMode(), Agent::startupModeHitlessAgentRestart);
    agent.kill();
  }
}

}  // namespace
