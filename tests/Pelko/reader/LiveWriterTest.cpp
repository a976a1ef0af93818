// A reader in this process against a writer in another. VANTREL_SOAK_SECONDS lengthens the runs.

#include <unistd.h>

#include <random>

#include "base/Time.h"
#include "support/Churn.h"
#include "support/Loop.h"

namespace {

using Test::Churn;
using Test::SampleMap;
using Test::soakSeconds;

// Starts a writer process and mounts a reader on its table before each test. The waiting helpers
// also watch for a failure of the writer, so a test ends with that message and not with a timeout.
class LiveWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    churn_.startWriter();
    ASSERT_TRUE(waitUntil([&] { return churn_.writerStarted() || churn_.writerFailed(); }));
    map_.init(Pelko::MapDescriptor(Pelko::PelkoType::reader),
              [this](Mem::ControlBase*, bool ready) { detaches_ += !ready; });
    ASSERT_EQ(map_.mountStatus(), 1);
  }

  /// Reads without a pause, and without a turn of the event loop, at least once and until `done`.
  template <class Done>
  testing::AssertionResult readUntil(Done done, bool current = true) {
    // The limit grows with the soak time, so a lengthened run is not mistaken for one that hangs.
    const double deadline = Dravo::monotonicTime() + kPatience + soakSeconds(0);
    do {
      if (churn_.writerFailed()) return testing::AssertionFailure() << "the writer has failed";
      if (Dravo::monotonicTime() > deadline) return testing::AssertionFailure() << "timed out";
      for (int i = 0; i < 1000; ++i) {
        if (auto ok = churn_.checkLookup(map_, random_() % Churn::kKeys, current); !ok) return ok;
      }
      if (auto ok = churn_.checkIteration(map_, current); !ok) return ok;
    } while (!done());
    return testing::AssertionSuccess();
  }

  void restAt(U32 members) {
    churn_.rest(members);
    ASSERT_TRUE(waitUntil([&] { return churn_.resting() || churn_.writerFailed(); }));
    ASSERT_FALSE(churn_.writerFailed());
  }

  void expectUndisturbed() {
    EXPECT_EQ(detaches_, 0);
    // The reader leaves this file behind when it meets corruption, so access() has to fail.
    EXPECT_NE(::access((map_.rootPath() + "/corruption-detected").c_str(), F_OK), 0);
  }

  Churn churn_;
  SampleMap map_{Churn::kTableName};
  std::mt19937 random_{std::random_device()()};
  int detaches_ = 0;
};

TEST_F(LiveWriterTest, ReadsAreWholeAndCompleteThroughEveryGrowthAndShrink) {
  const double end = Dravo::monotonicTime() + soakSeconds(1);
  churn_.resume();
  ASSERT_TRUE(readUntil([&] { return churn_.waves() > 6 && Dravo::monotonicTime() > end; }));
  expectUndisturbed();
  // The reader must have followed resizes of both files, or the run would have shown nothing about
  // growth and shrinking.
  EXPECT_GT(map_.readerCounters().slotResizes, 1u);
  EXPECT_GT(map_.readerCounters().bucketResizes, 1u);
}

TEST_F(LiveWriterTest, ReaderThatWasIdleWhileTheTableEmptiedCarriesOn) {
  restAt(3000);
  ASSERT_TRUE(churn_.checkIteration(map_));
  const U32 fullCapacity = map_.capacity();
  // The iterator is left in the middle, 1500 steps into 3000 entries, while the table is emptied
  // under it.
  SampleMap::IteratorConst entry(&map_);
  for (int i = 0; i < 1500; ++i) ++entry;
  ASSERT_TRUE(entry);

  restAt(0);
  EXPECT_THROW(map_.validateVersionAnchor(), Mem::VersionMismatchException);
  // Neither its key nor a later one exists any more, so a single step has to end it.
  EXPECT_FALSE(++entry);
  EXPECT_LT(map_.capacity(), fullCapacity);

  restAt(1000);
  EXPECT_TRUE(readUntil([] { return true; }));
  EXPECT_EQ(map_.members(), 1000u);
  expectUndisturbed();
}

// Each new writer checks what it finds against the ledger itself: see Churn::Writer::takeOver().
TEST_F(LiveWriterTest, ReaderOutlivesWritersKilledAtRandomMoments) {
  const double end = Dravo::monotonicTime() + soakSeconds(1);
  for (int round = 0; round < 8 || Dravo::monotonicTime() < end; ++round) {
    const int detachesBefore = detaches_;
    // Rounds 3, 7 and so on let the writer come to rest first, so it dies with no change under
    // way.
    const bool idle = round % 4 == 3;
    // A moment up to 20 milliseconds away: a draw of 5000 gives 0.005 seconds.
    const double killTime = Dravo::monotonicTime() + random_() % 20'000 * 1e-6;
    churn_.resume();
    ASSERT_TRUE(readUntil([&] { return Dravo::monotonicTime() > killTime; }));
    if (idle) restAt(random_() % 500);
    churn_.killWriter();

    // Whatever was in flight, what the writer left behind can be read.
    ASSERT_TRUE(readUntil([] { return true; }));
    ASSERT_EQ(detaches_, detachesBefore);

    churn_.startWriter();
    // Reading goes on without a turn of the loop while the new writer takes over, so the reader
    // may still be on the old files and is not held to the current state.
    ASSERT_TRUE(readUntil([&] { return churn_.writerStarted(); }, /*current=*/false));
    // Here the loop runs, and the reader gets to know of the new writer.
    ASSERT_TRUE(runUntil([&] { return map_.fenixId() == churn_.writerIdentity(); }));
    // A writer that died at rest must leave a table that its successor keeps. One killed in the
    // middle of a change may leave the successor to start afresh.
    ASSERT_TRUE(churn_.writerKeptTable() || !idle);
    // The reader loses its mount exactly when the table was replaced; a table that was kept must
    // pass without a disconnect.
    ASSERT_EQ(detaches_ == detachesBefore, churn_.writerKeptTable());
  }
}

}  // namespace
