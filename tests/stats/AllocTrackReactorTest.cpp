/*
 * Checks that a change of the request number in the configuration puts an allocation snapshot with
 * that number on offer, and that the snapshot is withdrawn after a delay. The driven clock lets
 * the tests step to either side of that delay.
 */
#include "stats/AllocTrackReactor.h"

#include <gtest/gtest.h>

#include "support/Loop.h"

namespace {

class AllocTrackReactorTest : public testing::Test {
 protected:
  /// The identifier of the snapshot on offer, or -1.
  S64 offered() const {
    const auto& snapshot = track->allocTrackSnapshot();
    // The wider signed type keeps -1 apart from real identifiers, of which 0 is one.
    return snapshot ? S64{snapshot->identifier()} : -1;
  }

  DrivenClock clock;
  Kel::Ptr<Agent::Config> config = Agent::configFactory("config");
  Kel::Ptr<Agent::AllocTrack> track = Agent::allocTrackFactory("allocTrack");
};

TEST_F(AllocTrackReactorTest, AnswersEveryChangeButNoRequestThatCameBeforeIt) {
  // Set before the reactor exists, so it counts as old and must stay unanswered.
  config->allocTrackRequestIs(7);
  const auto reactor = Vantrel::AllocTrackReactor::AllocTrackReactorIs(config, track);
  runPending();
  EXPECT_EQ(offered(), -1);

  config->allocTrackRequestIs(8);
  ASSERT_EQ(offered(), 8);
  const auto* const own = track->allocTrackSnapshot()->type("Vantrel::AllocTrackReactor");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->currentAllocations(), 1u);

  config->allocTrackRequestIs(0);
  EXPECT_EQ(offered(), 0);

  const auto other = Agent::configFactory("other");
  other->allocTrackRequestIs(3);
  // Unlike at creation, a request already present in a newly assigned configuration is answered at
  // once.
  reactor->agentConfigIs(other);
  EXPECT_EQ(offered(), 3);
}

TEST_F(AllocTrackReactorTest, WithdrawsASnapshotOneDelayAfterTheLatestRequest) {
  const auto reactor = Vantrel::AllocTrackReactor::AllocTrackReactorIs(config, track);
  config->allocTrackRequestIs(1);
  clock.advance(30);
  config->allocTrackRequestIs(2);
  reactor->deleteDelayIs(5);
  // 89 have passed since the first request but 59 since the second, so the second restarted the
  // wait. The delay of 5 set meanwhile leaves the running wait alone: withdrawal comes between 59
  // and 61, and only request 3 goes after 6.
  clock.advance(59);
  EXPECT_EQ(offered(), 2);
  clock.advance(2);
  EXPECT_EQ(offered(), -1);

  config->allocTrackRequestIs(3);
  clock.advance(6);
  EXPECT_EQ(offered(), -1);
}

TEST_F(AllocTrackReactorTest, WithoutAPlaceForTheSnapshotRequestsAreIgnored) {
  config->allocTrackRequestIs(1);
  const auto reactor = Vantrel::AllocTrackReactor::AllocTrackReactorIs(config, nullptr);
  config->allocTrackRequestIs(2);
  clock.advance(61);
  EXPECT_FALSE(reactor->agentAllocTrack());
}

}  // namespace
