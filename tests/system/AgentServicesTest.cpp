// What a running agent does for the state database, seen from a third process.

#include <csignal>
#include <string>

#include "base/File.h"
#include "entities/AgentAllocTrack.h"
#include "platform/Kel/System.h"
#include "support/TempDir.h"
#include "system/SystemFixture.h"

namespace {

using Kel::System::currentTime;

class AgentServicesTest : public SystemFixture {
 protected:
  Kel::Ptr<Agent::Config> config() {
    return client.mount<Agent::Config>(Cell::path("agent/config/Test", 0), "wc");
  }
  Kel::Ptr<Agent::GlobalConfig> settings() {
    return client.mount<Agent::GlobalConfigDir>("agent/config", "wc")->agentGlobalConfigIs("Test");
  }
};

TEST_F(AgentServicesTest, EveryAgentOfAProcessAnswersEveryPing) {
  ChildProcess agents = startAgent({"--also=Second"});
  const auto request = client.mount<Agent::PingRequest>(Cell::path("agent/pingRequest", 0), "w");
  for (const char* name : {"Test", "Second"}) {
    const auto response = client.mount<Agent::PingResponse>(
        Cell::path(Kel::String("agent/pingResponse/") + name, 0), "rc");
    for (int ping = 0; ping < 3; ++ping) {
      request->pingRequestIs(currentTime());
      ASSERT_TRUE(runUntil([&] { return response->pingResponse() >= request->pingRequest(); }));
      EXPECT_LE(response->pingResponse(), currentTime());
    }
    ASSERT_TRUE(runUntil([&] { return response->pid() == U32(agents.pid()); }));
  }
}

TEST_F(AgentServicesTest, AColdAgentWarnsAndReportsOnceALiveSettingLetsItGetWarm) {
  config()->warmupReportRequestIs(5);
  ChildProcess agent = startAgent({}, {"COLD=1", "TRACE=Syslog"});
  ASSERT_TRUE(prints(agent, "AGENT_EXCESSIVE_WARMUP_DELAY-4: Agent Test experiencing"));
  const auto test = status();
  EXPECT_EQ(test->warmupReport(), 0);
  EXPECT_FALSE(test->ready());

  settings()->environmentIs("OTHER=1:COLD=0");
  ASSERT_TRUE(runUntil([&] { return test->warmupReport() == 5 && test->ready(); }));
  EXPECT_TRUE(agent.printed("AGENT_WARM_AFTER_EXCESSIVE_DELAY-4: Agent Test warm after"));
  config()->warmupReportRequestIs(6);
  EXPECT_TRUE(runUntil([&] { return test->warmupReport() == 6; }));
}

TEST_F(AgentServicesTest, TheWarningNamesDelayedMountsOnlyUnderItsToggle) {
  config()->warmupReportRequestIs(5);
  ChildProcess plain = startAgent({"--read"}, {"COLD=1", "TRACE=Syslog"});
  ASSERT_TRUE(prints(plain, " suppressed)"));
  plain.kill();
  EXPECT_FALSE(plain.printed("AGENT_DELAYED_MOUNTS"));

  ChildProcess hybrid =
      startAgent({"--read"}, {"COLD=1", "TRACE=Syslog", "VANTREL_TOGGLES=HybridEmMode"});
  EXPECT_TRUE(prints(hybrid, "AGENT_DELAYED_MOUNTS-7: Agent Test delayed mounts are: [ test/data"));
}

// The second run's round is 1 again, so an answer left over from the first would mislead or hang
// it.
TEST_F(AgentServicesTest, WhatPrecedesACompletedFlushSurvivesTheAgentsSuddenDeath) {
  const auto data = client.mount<Agent::GlobalConfigDir>("test/data", "rc");
  for (const std::string run : {"first", "second"}) {
    ChildProcess agent = startAgent({"--fill=" + run});
    ASSERT_EQ(agent.wait(), 128 + SIGKILL);
    EXPECT_TRUE(runUntil([&] {
      int whole = 0;
      for (const auto* member : data->agentGlobalConfig()) {
        whole += member->trace().view().ends_with(run);
      }
      return whole == 300;
    }));
  }
}

TEST_F(AgentServicesTest, TracingIsSteeredWhileTheAgentRuns) {
  const TempDir folder;
  const auto request = client.mount<Agent::PingRequest>(Cell::path("agent/pingRequest", 0), "w");
  const auto pingUntil = [&](const auto& done) {
    return runUntil([&] { return request->pingRequestIs(currentTime()), done(); });
  };
  const char* const line = "Test: Received ping request ";
  ChildProcess agent = startAgent();
  ASSERT_TRUE(prints(agent, "Test started"));

  settings()->traceIs("Agent/7");
  ASSERT_TRUE(pingUntil([&] { return agent.printed(line); }));
  settings()->tracefileIs(folder / "trace");
  ASSERT_TRUE(pingUntil([&] {
    return Dravo::readFile(folder / "trace").value_or("").find(line) != std::string::npos;
  }));
  settings()->tracefileIs(folder / "missing/trace");
  EXPECT_TRUE(prints(agent, "Unable to open file. Using stderr."));
}

TEST_F(AgentServicesTest, EachRaisedCoverageRequestIsOneCallOfTheOptionalLibrary) {
  const auto test = status();
  const auto requests = settings();
  requests->flushGcovDataIs(1);
  ChildProcess agent = startAgent({}, {"LD_LIBRARY_PATH=" COVERAGE_LIBRARY_DIR});
  ASSERT_TRUE(runUntil([&] { return test->gcovDataFlushed() == 1; }));
  requests->flushGcovDataIs(5);
  ASSERT_TRUE(runUntil([&] { return test->gcovDataFlushed() == 2; }));
  requests->gcovClearReqIs(1);
  ASSERT_TRUE(runUntil([&] { return test->gcovClearComplete() == 1; }));
  requests->flushGcovDataIs(0);
  ASSERT_TRUE(runUntil([&] { return test->gcovDataFlushed() == 0; }));
  EXPECT_THAT(agent.output(),
              testing::EndsWith("coverage call 2: flush\ncoverage call 3: clear\n"));
}

TEST_F(AgentServicesTest, AnAllocationSnapshotIsReadThroughTheAgentsOwnSocket) {
  ChildProcess agent = startAgent({"--also=Second"});
  const auto test = status();
  ASSERT_TRUE(runUntil([&] { return test->ready(); }));

  OrvelClient peer(Orvel::kDefaultSysname, test->agentSockName());
  const auto track = peer.mount<Agent::AllocTrack>("Agent2Agent/allocTrack");
  config()->allocTrackRequestIs(42);
  ASSERT_TRUE(runUntil([&] { return track->allocTrackSnapshot() != nullptr; }));

  EXPECT_EQ(track->allocTrackSnapshot()->identifier(), 42u);
  const auto* const agents = track->allocTrackSnapshot()->type("TestAgent");
  ASSERT_TRUE(agents);
  EXPECT_EQ(agents->currentAllocations(), 2u);
}

}  // namespace
