// How an agent process starts, waits and ends.

#include <unistd.h>

#include <csignal>
#include <string>

#include "base/File.h"
#include "base/UnixSocket.h"
#include "platform/Redundancy/RedundancyStatus.h"
#include "support/TempDir.h"
#include "system/SystemFixture.h"

namespace {

class AgentLifeTest : public SystemFixture {
 protected:
  /// Makes cell 2 the standby of cell 1.
  Kel::Ptr<Redundancy::RedundancyStatus> standbyCell() {
    const auto cell =
        client.mount<Redundancy::RedundancyStatus>(Cell::path("redundancy/status", 2), "w");
    cell->protocolIs(Redundancy::redundancyProtocolSso);
    cell->modeIs(Redundancy::redundancyModeStandby);
    client.roundTrip();
    return cell;
  }
  ChildProcess startStandby() {
    return startAgent({}, {"VANTREL_CELL_ID=2", "AGENT_WAIT_FOR_READY="});
  }
};

TEST_F(AgentLifeTest, EachStartIsCountedAndADeadAgentIsNotReady) {
  const auto test = status();
  double previousStart = 0;
  for (const U32 start : {1, 2}) {
    ChildProcess agent = startAgent();
    ASSERT_TRUE(runUntil([&] { return test->ready(); }));
    EXPECT_EQ(test->startCount(), start);
    EXPECT_EQ(test->pid(), U32(agent.pid()));
    EXPECT_GT(test->startTime(), previousStart);
    previousStart = test->startTime();
    agent.kill();
    ASSERT_TRUE(runUntil([&] { return !test->ready(); }));
  }
}

TEST_F(AgentLifeTest, ADaemonWritesItsOwnPidAndComesUp) {
  const TempDir folder;
  const auto test = status();
  ChildProcess starter = startAgent({"--daemonize", "--pidfile", folder / "pid"});
  EXPECT_EQ(starter.wait(), 0);
  ASSERT_TRUE(runUntil([&] { return test->ready(); }));
  EXPECT_NE(test->pid(), U32(starter.pid()));
  ASSERT_EQ(Dravo::readFile(folder / "pid"), std::to_string(test->pid()));
  ::kill(test->pid(), SIGKILL);
  EXPECT_TRUE(runUntil([&] { return !test->ready(); }));
}

// The agent is to serve on the connection alone: the test lets go of its own ends first.
TEST_F(AgentLifeTest, AHandedOverDescriptorIsPreferredToASocketName) {
  const auto test = status();
  auto socket = Dravo::connectUnix(Orvel::socketPath(Orvel::kDefaultSysname));
  Dravo::FileDescriptor inherited(::dup(socket.get()));
  ChildProcess agent =
      startAgent({Dravo::concat("--orvelfd=", inherited.get()), "--agenttitle=Test",
                  "--demuxerOpts=1,1,connection,peer", "--orvelsockname=absent"},
                 {"TRACE=Agent/0"});
  socket.reset();
  inherited.reset();
  ASSERT_TRUE(prints(agent, "Test started"));
  EXPECT_TRUE(runUntil([&] { return test->ready(); }));
  EXPECT_EQ(test->pid(), U32(agent.pid()));
  EXPECT_TRUE(agent.printed("PASSIVE MOUNTS ENABLED FOR CAGENT Test"));
  EXPECT_TRUE(agent.printed("Setup OrvelFd and its friends"));
}

TEST_F(AgentLifeTest, AnAgentThatCannotGoOnSaysWhyAndFails) {
  const auto expectFailure = [](ChildProcess&& agent, const char* reason) {
    EXPECT_EQ(agent.wait(), 1) << reason;
    EXPECT_THAT(agent.output(), testing::HasSubstr(reason));
  };
  expectFailure(startAgent({"--orvelsockname=absent"}), "cannot connect to the state database");
  expectFailure(startAgent({"--lazy"}), "CAgent::doInit, you must implement this function");

  client.mount<Agent::Config>(Cell::path("agent/status/Clash", 0), "wc");
  expectFailure(startAgent({"--also=Clash"}), "status == Orvel::mountSuccess()");

  ChildProcess orphan = startAgent();
  ASSERT_TRUE(prints(orphan, "Test started"));
  orvel.kill();
  expectFailure(std::move(orphan), "lost the connection to the state database");
}

TEST_F(AgentLifeTest, AStandbyStartsOnlyAfterItsActivePeerAndThenSurvivesASwitchover) {
  const auto cell = standbyCell();
  const auto own = status(2);
  ChildProcess standby = startStandby();
  ASSERT_TRUE(prints(standby, "waiting for active peer Test"));
  ChildProcess active = startAgent({}, {"COLD=1"});
  ASSERT_TRUE(prints(active, "Test started"));
  EXPECT_FALSE(standby.printed("Test started"));

  const auto settings = client.mount<Agent::GlobalConfigDir>("agent/config", "wc");
  settings->agentGlobalConfigIs("Test")->environmentIs("COLD=0");
  ASSERT_TRUE(runUntil([&] { return own->ready(); }));
  EXPECT_TRUE(standby.printed("Active peer of agent Test is ready"));
  EXPECT_TRUE(standby.printed("Test is ready for SSO"));

  cell->modeIs(Redundancy::redundancyModeActive);
  client.roundTrip();
  client.mount<Agent::Config>(Cell::path("agent/config/Test", 2), "w")->warmupReportRequestIs(1);
  EXPECT_TRUE(runUntil([&] { return own->warmupReport() == 1; }));
}

TEST_F(AgentLifeTest, ASwitchoverDuringTheWaitEndsTheStandbyCleanly) {
  const auto cell = standbyCell();
  ChildProcess standby = startStandby();
  ASSERT_TRUE(prints(standby, "waiting for active peer Test"));
  cell->modeIs(Redundancy::redundancyModeSwitchover);
  ASSERT_TRUE(runUntil([&] { return !standby.running(); }));
  EXPECT_EQ(standby.wait(), 0);
  EXPECT_TRUE(standby.printed("Unexpected redundancy mode change: redundancyModeSwitchover"));
}

}  // namespace
