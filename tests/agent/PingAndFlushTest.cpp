/*
 * Checks two exchanges in which an agent and its peer talk by writing numbers into shared
 * entities. In the first, a probe time is answered with the agent's own time. In the second, a
 * flush raises a request round, and the flush is complete once the entry under the agent's name
 * holds that same round. Reactors also look at what is already there when they are made, so an
 * answer or a probe may come before them.
 */
#include "agent/AgentFixture.h"
#include "agent/AgentPingRequestReactor.h"
#include "agent/AgentSyncResponseReactor.h"
#include "base/Exception.h"
#include "platform/Kel/System.h"

namespace {

using Kel::System::currentTime;

using PingTest = AgentFixture;

TEST_F(PingTest, AnswersWithTheAgentsOwnTimeUnlessTheProbeIsOlderThanTheLastAnswer) {
  start();
  const auto request = mounted<Agent::PingRequest>("agent/pingRequest");
  const auto response = mounted<Agent::PingResponse>("agent/pingResponse/Probe");
  EXPECT_EQ(response->pingResponse(), 0);

  // The time moves only through the fixture's clock, so exact comparison of doubles works here.
  const double first = currentTime();
  // Half the present time is still later than the last answer, which is 0; the reply is the
  // agent's time and not the probe's.
  request->pingRequestIs(first / 2);
  EXPECT_EQ(response->pingResponse(), first);

  clock.advance(1);
  // A probe just below the last answer is ignored, while one equal to it is answered again.
  request->pingRequestIs(first - 0.001);
  EXPECT_EQ(response->pingResponse(), first);
  request->pingRequestIs(first);
  EXPECT_EQ(response->pingResponse(), currentTime());

  agent->agentPingRequestReactorDel();
  clock.advance(1);
  request->pingRequestIs(currentTime());
  EXPECT_LT(response->pingResponse(), currentTime());
  agent->agentPingRequestReactorIs(request, response, agent.get());
  EXPECT_EQ(response->pingResponse(), currentTime()) << "a pending probe is answered at creation";
}

/// The entities are not mounted, so nobody but the test answers.
class FlushBarrierTest : public AgentFixture {
 protected:
  void serve(const Kel::Ptr<Agent::SyncConfig>& configOrvel) {
    agent->syncConfigIs(Agent::syncConfigFactory("Probe"));
    agent->syncConfigOrvelIs(configOrvel);
    agent->agentSyncResponseReactorIs(agent->syncConfig(), configOrvel, answers, agent.get());
  }

  const Kel::Ptr<Agent::SyncStatusRoot> answers = Agent::syncStatusRootFactory("status");
};

TEST_F(FlushBarrierTest, OnlyTheAnswerToTheCurrentRoundCompletesIt) {
  const auto answer = answers->statusIs("Probe");
  serve(Agent::syncConfigFactory("Probe"));
  answer->syncResponseRoundIs(7);  // Left by an earlier run.
  // Two flushes move the request from round 0 to round 2, so neither the leftover 7 nor an answer
  // of 1 completes anything.
  agent->flushEntityLog();
  agent->flushEntityLog();
  EXPECT_EQ(agent->syncConfigOrvel()->syncRequestRound(), 2u);

  answer->syncResponseRoundIs(1);
  answers->statusIs("Other")->syncResponseRoundIs(2);
  EXPECT_EQ(agent->completedFlushes, 0);
  answer->syncResponseRoundIs(2);
  answers->statusDel("Other");
  EXPECT_EQ(agent->completedFlushes, 1);
}

TEST_F(FlushBarrierTest, FollowsAnEntryThatComesLateOrIsReplaced) {
  // The flush also works with no mounted configuration, counting rounds in the agent's own one.
  serve(nullptr);
  agent->flushEntityLog();
  answers->statusIs("Probe")->syncResponseRoundIs(1);
  EXPECT_EQ(agent->completedFlushes, 1);

  agent->flushEntityLog();
  // The removed entry is still alive here, but its answer no longer counts.
  answers->statusDel("Probe")->syncResponseRoundIs(2);
  EXPECT_EQ(agent->completedFlushes, 1);

  // This entry holds round 2 before the reactor is made, so the flush completes at creation.
  const auto answered = Agent::syncStatusRootFactory("status");
  answered->statusIs("Probe")->syncResponseRoundIs(2);
  agent->agentSyncResponseReactorIs(agent->syncConfig(), nullptr, answered, agent.get());
  EXPECT_EQ(agent->completedFlushes, 2);
}

TEST_F(FlushBarrierTest, AFlushThatCannotWorkFailsAnAssertion) {
  EXPECT_THROW(agent->flushEntityLog(), Dravo::AssertException) << "before the mounts";
  serve(Agent::syncConfigFactory("Probe"));
  agent->usesBarriers = false;
  EXPECT_THROW(agent->flushEntityLog(), Dravo::AssertException);
  agent->usesBarriers = true;
  // The agent's own configuration is still at round 0 while the mounted one says 9.
  agent->syncConfigOrvel()->syncRequestRoundIs(9);
  EXPECT_THROW(agent->flushEntityLog(), Dravo::AssertException) << "rounds out of step";
}

}  // namespace
