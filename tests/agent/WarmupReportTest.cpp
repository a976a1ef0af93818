#include "agent/AgentFixture.h"
#include "agent/AgentWarmupReportReactor.h"
#include "support/TraceCapture.h"

namespace {

constexpr const char* kDelayed = "AGENT_EXCESSIVE_WARMUP_DELAY-4: Agent Probe experiencing";
constexpr const char* kRecovered = "AGENT_WARM_AFTER_EXCESSIVE_DELAY-4: Agent Probe warm after";

using WarmupReportTest = AgentFixture;

TEST_F(WarmupReportTest, AWarmAgentReportsFromTheLoopAndThenRests) {
  TraceCapture log("Syslog");
  start();
  EXPECT_EQ(status()->warmupReport(), 0);

  config()->warmupReportRequestIs(50);
  EXPECT_EQ(status()->warmupReport(), 0);
  runPending();
  EXPECT_EQ(status()->warmupReport(), 50);

  const int checks = agent->warmthChecks;
  config()->warmupReportRequestNotify();
  clock.advance(1000);
  EXPECT_EQ(agent->warmthChecks, checks);
  EXPECT_EQ(log.text(), "");
}

TEST_F(WarmupReportTest, AColdAgentWarnsAtEachIntervalAndReportsTheLatestRequest) {
  TraceCapture log("Syslog");
  agent->cold = true;
  agent->warmupReportingIntervalIs(10);
  start();
  agent->warmupReportingIntervalIs(1000);  // Too late: the reactor keeps the one it was made with.

  config()->warmupReportRequestIs(60);
  clock.advance(9);
  config()->warmupReportRequestIs(70);  // Starts the interval anew.
  clock.advance(9);
  EXPECT_EQ(log.count(kDelayed), 0);
  clock.advance(2);
  clock.advance(9);
  EXPECT_EQ(log.count(kDelayed), 1);
  clock.advance(2);
  EXPECT_EQ(log.count(kDelayed), 2);

  const auto reactor = agent->agentWarmupReportReactor();
  EXPECT_EQ(agent->agentWarmupReportReactorIs(reactor->activityConfig(), config(), status(),
                                              agent.get(), reactor->clock(), 2.0),
            reactor);
  clock.advance(3);
  EXPECT_EQ(log.count(kDelayed), 3);
  EXPECT_EQ(status()->warmupReport(), 0);

  agent->cold = false;
  clock.advance(kPoll);
  EXPECT_EQ(status()->warmupReport(), 70);
  clock.advance(5);
  config()->warmupReportRequestIs(80);
  runPending();
  EXPECT_EQ(status()->warmupReport(), 80);
  EXPECT_EQ(log.count(kRecovered), 1);
}

TEST_F(WarmupReportTest, ARequestThatCameFirstWaitsUntilTheAgentHasStarted) {
  const auto early = Agent::configFactory("Probe");
  const auto report = Agent::statusFactory("Probe");
  early->warmupReportRequestIs(50);
  const auto activities = Kel::activityManager();
  agent->agentWarmupReportReactorIs(activities->activityIs("test", 1u), early, report, agent.get(),
                                    activities->clock(), 60.0);
  clock.advance(1);
  EXPECT_EQ(agent->warmthChecks, 0);

  // Started, but with the reactor above in place of the one that the start-up would make.
  agent->initializedIs(true);
  agent->syncConfigIs(Agent::syncConfigFactory("Probe"));
  agent->agentConfigMounterStateIs(Vantrel::CAgent::mountsCompleted);
  agent->agentWarmupReportReactor()->handleClockTimeout();
  EXPECT_EQ(report->warmupReport(), 50);
  runPending();
}

}  // namespace
