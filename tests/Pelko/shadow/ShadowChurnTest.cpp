// Key shadows of a table that another process keeps changing.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "base/Time.h"
#include "support/Churn.h"
#include "support/Loop.h"

namespace {

using Test::Churn;
using Test::Sample;
using Test::soakSeconds;

/// A key shadow of the churned table that replays its own callbacks.
class Follower {
 public:
  Follower() {
    map.callbacksIs(
        {.onKey = [this](const U64& key) { written(key); },
         .onKeyRemoved = [this](const U64& key) { EXPECT_EQ(replay_.erase(key), 1u); }});
    Pelko::MapDescriptor descriptor(Pelko::PelkoType::keyshadow);
    descriptor.notifyOnFlush = true;
    map.yieldTimeIs(0.002);
    map.init(descriptor);
  }

  /// Waits for the shadow to catch up with a resting writer, and compares their keys.
  void expectToConverge(Churn& churn) {
    ASSERT_TRUE(runUntil(
        [&] {
          return churn.writerFailed() ||
                 (churn.resting() && map.fenixId() == churn.writerIdentity() && map.connected() &&
                  map.quiesced() && holds(churn.keys()));
        },
        20));
    ASSERT_FALSE(churn.writerFailed());
    EXPECT_EQ(map.members(), replay_.size());
    // Even at rest the writer shrinks from its loop, once this shadow has passed its last shrink.
    // A key that it moves is absent here until the shadow has heard of the move.
    EXPECT_TRUE(churn.checkIteration(map, /*current=*/false));
    EXPECT_TRUE(runUntil([&] { return static_cast<bool>(churn.checkIteration(map)); }, 20))
        << churn.checkIteration(map).message();
  }

  Test::SampleMap map{Churn::kTableName};

 private:
  bool holds(const std::vector<U64>& keys) const {
    return std::equal(keys.begin(), keys.end(), replay_.begin(), replay_.end());
  }
  void written(U64 key) {
    replay_.insert(key);
    bool found;
    const Sample& value = map.safeLookup(key, found);
    EXPECT_TRUE(found && value.whole() && value.key() == key) << value << " for key " << key;
  }

  std::set<U64> replay_;
};

class ShadowChurnTest : public testing::Test {
 protected:
  void startWriter() {
    churn_.startWriter();
    ASSERT_TRUE(waitUntil([&] { return churn_.writerStarted() || churn_.writerFailed(); }));
  }
  /// The condition that the writer has gone through that many more waves.
  auto waves(U32 count) {
    return [this, end = churn_.waves() + count] {
      return churn_.waves() >= end || churn_.writerFailed();
    };
  }

  Churn churn_;
  std::mt19937 random_{std::random_device()()};
};

TEST_F(ShadowChurnTest, FollowsEveryGrowthShrinkAndSwapWithoutStartingOver) {
  startWriter();
  Follower follower;
  follower.expectToConverge(churn_);

  const double end = Dravo::monotonicTime() + soakSeconds(1);
  for (int round = 0; (round < 4 || Dravo::monotonicTime() < end) && !HasFailure(); ++round) {
    churn_.resume();
    // A shadow that lags finds its place in a queue that has been swapped many times.
    ASSERT_TRUE(waitUntil(waves(round % 2 * 2)));
    ASSERT_TRUE(runUntil(waves(3)));
    EXPECT_TRUE(churn_.checkIteration(follower.map, /*current=*/false));
    churn_.rest();
    follower.expectToConverge(churn_);
  }

  const Pelko::Reader::Counters counters = follower.map.readerCounters();
  EXPECT_EQ(counters.connections, 1u);
  EXPECT_EQ(counters.resyncs, 0u);
  EXPECT_GT(counters.conquerRemaps, 1u);
  EXPECT_GT(counters.shadowBucketShrinks, 0u);
  EXPECT_NE(::access((follower.map.rootPath() + "/corruption-detected").c_str(), F_OK), 0);
}

TEST_F(ShadowChurnTest, AttachesToATableInMotion) {
  startWriter();
  for (int round = 0; round < 6 && !HasFailure(); ++round) {
    churn_.resume();
    ASSERT_TRUE(waitUntil(waves(1)));
    Follower follower;
    EXPECT_EQ(follower.map.mountStatus(), 2);
    churn_.rest(random_() % 2000);
    follower.expectToConverge(churn_);
  }
}

TEST_F(ShadowChurnTest, AStoppedOrKilledShadowNeverHoldsUpTheWriter) {
  startWriter();
  ChildProcess other([&] {
    Follower follower;
    follower.expectToConverge(churn_);
    std::puts("following");
    std::fflush(stdout);
    (void)runUntil([] { return false; });
  });
  ASSERT_TRUE(other.awaitLine("following"));
  Follower follower;

  for (const int signal : {SIGSTOP, SIGKILL}) {
    churn_.resume();
    ASSERT_TRUE(runUntil(waves(1)));
    other.signal(signal);
    ASSERT_TRUE(runUntil(waves(6)));
    churn_.rest();
    follower.expectToConverge(churn_);
  }
}

TEST_F(ShadowChurnTest, ConvergesAfterItsWriterIsKilled) {
  startWriter();
  Follower follower;
  const double end = Dravo::monotonicTime() + soakSeconds(1);
  for (int round = 0; (round < 8 || Dravo::monotonicTime() < end) && !HasFailure(); ++round) {
    churn_.resume();
    const double moment = Dravo::monotonicTime() + random_() % 30000 / 1e6;
    const auto momentCame = [&] { return Dravo::monotonicTime() > moment; };
    ASSERT_TRUE(round % 2 ? runUntil(momentCame) : waitUntil(momentCame));

    const bool idle = round % 4 == 3;
    if (idle) {
      churn_.rest();
      ASSERT_TRUE(waitUntil([&] { return churn_.resting(); }));
    }
    churn_.killWriter();
    if (random_() % 2) runPending();
    EXPECT_TRUE(churn_.checkIteration(follower.map, /*current=*/false));
    // Once at least, the next writer finds a table that it cannot keep.
    const bool spoilt = round == 2;
    if (spoilt) ::unlink((follower.map.rootPath() + "/slots").c_str());

    startWriter();
    EXPECT_TRUE(churn_.writerKeptTable() ? !spoilt : !idle);
    follower.expectToConverge(churn_);
  }
}

}  // namespace
