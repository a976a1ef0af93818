#include <unistd.h>

#include <string>

#include "agent/AgentConfigMounter.h"
#include "agent/AgentFixture.h"
#include "agent/RedundancyStatusMounter.h"
#include "base/Exception.h"
#include "platform/Kel/System.h"
#include "runtime/Exception.h"
#include "support/ScopedEnv.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

using StartupTest = AgentFixture;

TEST_F(StartupTest, DoInitRunsOnceFromTheLoopWithEveryReactorInPlace) {
  agent->onInit = [&] {
    EXPECT_TRUE(agent->agentWarmupReportReactor() && agent->agentSsoReadyMonitor() &&
                agent->agentGlobalConfigDirReactor() && agent->allocTrackReactor() &&
                agent->agentSockNameSm() && agent->agentPingRequestReactor() &&
                agent->agentSyncResponseReactor());
    EXPECT_FALSE(status()->ready());
  };
  agent->initializedIs(true);
  EXPECT_EQ(agent->agentConfigMounterState(), Vantrel::CAgent::mountsStarted);
  EXPECT_EQ(agent->inits, 0);
  runPending();
  agent->redundancyStatusIs(Kel::allocate<Redundancy::RedundancyStatus>("another"));
  EXPECT_EQ(agent->inits, 1);

  EXPECT_EQ(agent->agentDirName(), "Probe");
  EXPECT_EQ(agent->cellPath(), "cells/1");
  EXPECT_EQ(Cell::path("agent/config", 0), agent->cellPath() + "/agent/config");
  EXPECT_TRUE(status()->ready());
  EXPECT_EQ(status()->agentSockName(), "lab-agent-Probe");
  EXPECT_EQ(status()->startTime(), Kel::System::currentTime());
  EXPECT_EQ(mounted<Agent::PingResponse>("agent/pingResponse/Probe")->pid(), U32(::getpid()));
  EXPECT_EQ(agent->references(), 1u) << "nothing that the agent owns holds it any longer";
}

TEST_F(StartupTest, OnlyANewProcessCountsAsAStart) {
  start();
  agent = newAgent("Probe");
  start();
  EXPECT_EQ(status()->startCount(), 1u);

  status()->pidIs(::getpid() + 1);
  agent->flushEntityLog();
  agent = newAgent("Probe");
  start();
  EXPECT_EQ(status()->startCount(), 2u);
  EXPECT_EQ(status()->pid(), U32(::getpid()));
  EXPECT_EQ(agent->syncConfig()->syncRequestRound(), 0u);
}

TEST_F(StartupTest, AnAgentCanDoWithoutPingsAndBarriers) {
  agent->answersPings = agent->usesBarriers = false;
  start();
  EXPECT_EQ(agent->inits, 1);
  EXPECT_FALSE(agent->agentPingRequestReactor() || agent->agentSyncResponseReactor());
  EXPECT_FALSE(mounted<Kel::Entity>("agent/pingResponse/Probe"));
  EXPECT_FALSE(mounted<Kel::Entity>("agent/sync/config/Probe"));
}

TEST_F(StartupTest, TheCliServerHasNoStatusAndAnswersOnlyPingsAndBarriers) {
  agent = newAgent("BrevlidHelper-CliServer");
  start();
  EXPECT_EQ(agent->inits, 1);
  EXPECT_FALSE(entityManager->getEntity(agent->agentStsName()));
  EXPECT_FALSE(agent->agentWarmupReportReactor() || agent->agentGlobalConfigDirReactor());
  EXPECT_TRUE(agent->agentPingRequestReactor() && agent->agentSyncResponseReactor());
}

TEST_F(StartupTest, OnASupervisorAnAgentNeitherStartsNorIsReadyBeforeItsRedundancyStatus) {
  const ScopedEnv cell("VANTREL_CELL_TYPE", "supervisor");
  const auto provider = newAgent("Provider");
  provider->redundancyStatusIs(nullptr);
  provider->redundancyStatusProviderIs(true);
  provider->initializedIs(true);
  runPending();
  EXPECT_EQ(provider->inits, 1);
  const auto source = mounted<Redundancy::RedundancyStatus>("redundancy/status");
  source->initializedIs(false);

  agent->redundancyStatusIs(nullptr);
  start();
  clock.advance(1);
  EXPECT_EQ(agent->inits, 0);
  EXPECT_FALSE(status()->ready());

  source->initializedIs(true);
  EXPECT_EQ(agent->inits, 1);
  EXPECT_FALSE(agent->redundancyStatusMounter());
  EXPECT_EQ(agent->redundancyStatusMgr()->redundancyStatus(), source);
  EXPECT_EQ(agent->redundancyStatus(), agent->redundancyStatusMgr()->filteredStatus());
  clock.advance(kPoll);
  EXPECT_TRUE(status()->ready());
}

TEST_F(StartupTest, InsideTheStateDatabaseTheRedundancyStatusIsNotFiltered) {
  entityManager->isServerIs(true);
  agent->redundancyStatusIs(nullptr);
  start();
  EXPECT_EQ(agent->inits, 1);
  EXPECT_EQ(agent->redundancyStatus(), mounted<Redundancy::RedundancyStatus>("redundancy/status"));
  EXPECT_FALSE(agent->redundancyStatusMgr());
}

TEST_F(StartupTest, AgentsShareASchedulerUnlessATestAsksForTheirOwn) {
  const auto second = newAgent("Second");
  EXPECT_EQ(second->scheduler(), agent->scheduler());
  EXPECT_EQ(second->mallocTrimmerSm(), agent->mallocTrimmerSm());
  const ScopedEnv unique("AGENT_USE_UNIQUE_TASK_SCHEDULER_IN_TEST", "");
  EXPECT_EQ(newAgent("Third")->scheduler()->name(), "mainTest");
}

TEST_F(StartupTest, WhatAnAgentLacksIsNamed) {
  const auto bare = Vantrel::cAgentFactory("Bare");
  EXPECT_THROW(bare->initializedIs(true), Dravo::AssertException) << "no entity manager";

  bare->initializedIs(false);
  bare->entityManagerIs(entityManager);
  bare->redundancyStatusIs(redundancy);
  bare->initializedIs(true);
  EXPECT_THAT(runPending,
              ThrowsMessage<Kel::InternalException>(
                  StrEq("CAgent::doInit, you must implement this function in the derived class")));
}

}  // namespace
