/*
 * Checks when an agent declares itself ready, and when a standby holds back its own start until
 * its active peer is ready. Readiness is polled, so the tests change the warmth, the mounts or the
 * redundancy state and then advance the clock. For the wait, the test creates the peer's status
 * entity itself and changes it, then looks for the agent's initialization. What is printed to
 * standard error is checked as a whole, since a message must come once or not at all.
 */
#include <optional>

#include "agent/AgentFixture.h"
#include "agent/PeerStatusDirMounter.h"
#include "platform/Kel/ActivityManager.h"
#include "redundancy/SwitchoverGuardSm.h"
#include "support/ScopedEnv.h"

namespace {

using testing::ContainsRegex;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class ReadinessTest : public AgentFixture {
 protected:
  void becomeStandby() {
    redundancy->modeIs(Redundancy::redundancyModeStandby);
    redundancy->protocolIs(Redundancy::redundancyProtocolSso);
  }

  void awaitPeer() {
    agent
        ->peerStatusDirMounterIs("", kPeerPath, entityManager, Kel::activityManager()->clock(),
                                 agent)
        ->start();
  }

  // The mount creates the entity, and the advance of the clock afterwards gives a waiting mounter
  // time to find it.
  Kel::Ptr<Agent::Status> createPeer() {
    const auto mounts = entityManager->getMountGroup(Kel::allocate<Orvel::Mounter>("peer"));
    mounts->doMount({kPeerPath, "Agent::Status", "wc"});
    mounts->doClose(false, "", 0.0);
    clock.advance(10);
    return entityManager->getEntity<Agent::Status>(kPeerPath);
  }

  const Kel::String kPeerPath = Cell::path("agent/status/Probe", 2);
};

TEST_F(ReadinessTest, AnAgentIsReadyWhenItIsWarmAndNoMountIsPending) {
  agent->cold = true;
  CaptureStderr();
  start();
  clock.advance(1);
  EXPECT_FALSE(status()->ready());

  const auto mounts = entityManager->getMountGroup(agent);
  // An open mount group keeps the agent unready even after it has turned warm.
  mounts->doMount({"probe/config", "Agent::Config", "wc"});
  agent->cold = false;
  clock.advance(1);
  EXPECT_FALSE(status()->ready());

  mounts->doClose(false, "", 0.0);
  // One polling period is enough now that the group is closed.
  clock.advance(kPoll);
  EXPECT_TRUE(status()->ready());
  EXPECT_FALSE(agent->agentSsoReadyMonitor());
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(ReadinessTest, AStandbySaysSoAndDropsItsGuardEvenIfItSetsReadyItself) {
  becomeStandby();
  // With this off, the status stays unready, yet the message must be printed and the guard dropped
  // all the same.
  agent->autoSetReadyIs(false);
  agent->switchoverGuardSmIs("Probe", redundancy);
  CaptureStderr();
  start();
  clock.advance(1);
  EXPECT_THAT(GetCapturedStderr(), ContainsRegex("^[-0-9]+ [:.0-9]+ Probe is ready for SSO\n$"));
  EXPECT_FALSE(status()->ready());
  EXPECT_FALSE(agent->switchoverGuardSm());
}

TEST_F(ReadinessTest, OnlyAConnectedSsoStandbyOnHardwareWaitsForItsPeer) {
  // Both variables are cleared first, so that the surroundings of the test run cannot decide the
  // outcome.
  ScopedEnv simulated("J8_CHROOT", std::nullopt), forced("AGENT_WAIT_FOR_READY", std::nullopt);
  becomeStandby();
  EXPECT_FALSE(agent->shouldWaitForActiveReady()) << "a local entity manager";
  agent->entityManagerIs(Kel::allocate<Orvel::EntityManager>("remote"));
  EXPECT_TRUE(agent->shouldWaitForActiveReady());

  // Setting the first variable ends the wait, and setting the second brings it back although the
  // first is still set.
  simulated.valueIs("");
  EXPECT_FALSE(agent->shouldWaitForActiveReady());
  forced.valueIs("");
  EXPECT_TRUE(agent->shouldWaitForActiveReady());

  // From here one condition at a time is taken away, and becomeStandby restores the mode and
  // protocol in between.
  redundancy->modeIs(Redundancy::redundancyModeActive);
  EXPECT_FALSE(agent->shouldWaitForActiveReady());
  becomeStandby();
  redundancy->protocolIs({});
  EXPECT_FALSE(agent->shouldWaitForActiveReady());
  becomeStandby();
  agent->waitForActiveReadyIs(false);
  EXPECT_FALSE(agent->shouldWaitForActiveReady());
}

TEST_F(ReadinessTest, TheWaitEndsWhenThePeerExistsAndTurnsReady) {
  awaitPeer();
  clock.advance(10);
  const auto peer = createPeer();
  // Neither another attribute's change nor a bare notification may be taken for readiness.
  peer->pidIs(1);
  peer->readyNotify();
  EXPECT_FALSE(agent->initialized());

  CaptureStderr();
  // The peer turns ready twice, but the message and the initialization must come once.
  peer->readyIs(true);
  peer->readyIs(false);
  peer->readyIs(true);
  EXPECT_THAT(GetCapturedStderr(),
              ContainsRegex("^[-0-9]+ [:.0-9]+ Active peer of agent Probe is ready\n$"));
  runPending();
  EXPECT_EQ(agent->inits, 1);
  // The test's own reference is the one left: the finished wait has let go of the agent.
  EXPECT_EQ(agent->references(), 1u);
}

TEST_F(ReadinessTest, APeerThatIsReadyAlreadyEndsTheWaitAtOnce) {
  createPeer()->readyIs(true);
  awaitPeer();
  runPending();
  EXPECT_EQ(agent->inits, 1);
  EXPECT_FALSE(agent->peerStatusDirMounter());
}

}  // namespace
