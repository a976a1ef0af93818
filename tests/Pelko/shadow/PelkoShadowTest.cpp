// A shadow and its writer in one process, where the test decides who runs when.

#include "Pelko/shadow/PelkoShadow.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "Pelko/shadow/ValueShadowStore.h"
#include "Pelko/writer/PelkoWriter.h"
#include "support/Files.h"
#include "support/Loop.h"
#include "support/Sample.h"

namespace Pelko {
namespace {

using ::Test::Sample;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using SampleOps = Ops<U64, Sample>;

/// Stands where the map would, and records what it hears: "+key", "-key", "=key:version".
class PelkoShadowTest : public testing::Test, public ShadowOwner {
 protected:
  PelkoShadowTest() { startWriter(); }

  void startWriter() {
    // Ends the old writer before its successor is built; the assignment alone would build first
    // and destroy afterwards. The files stay, so the new writer carries on with the old entries
    // unless cleanup() was called before.
    writer_.reset();
    writer_ = std::make_unique<PelkoWriter<U64, Sample>>(
        handler_, "table", MapDescriptor(PelkoType::writer, 4096), SampleOps(), "");
    writer_->initialize();
  }
  void write(U64 key, U64 version = 1) { writer_->write(Sample(key, version), true); }
  void remove(U64 key) {
    Sample removed(0);
    ASSERT_TRUE(writer_->remove(key, removed));
  }
  void writeKeys(U64 count) {
    for (U64 key = 0; key < count; ++key) write(key);
  }

  template <class Store = KeyShadowStore<U64, Sample>>
  void createShadow(ShadowOptions options = {}) {
    shadow_ = std::make_unique<PelkoShadow<U64, Sample, SampleOps, Store>>(
        handler_, "table", SampleOps(), *this, callbacks_, options);
  }
  template <class Store = KeyShadowStore<U64, Sample>>
  void startShadow(ShadowOptions options = {}) {
    createShadow<Store>(options);
    ASSERT_TRUE(shadow_->initialize());
    // Drops the events of the start, so a test sees only those that follow.
    settle();
  }

  /// Runs the loop dry, and returns the events since the last call.
  std::vector<std::string> settle() {
    runPending();
    return std::exchange(events_, {});
  }

  /// 0 if the key is absent.
  U64 versionOf(U64 key) const {
    bool found;
    const Sample& value = shadow_->lookup(key, found, nullptr);
    // A missing key must come with the empty Sample(0), and a found one with a value of that very
    // key, so an entry of another key that took over the slot is caught here.
    EXPECT_EQ(value, found ? Sample(key, value.version()) : Sample(0));
    return found ? value.version() : 0;
  }
  static std::vector<U64> keysOf(const PelkoBase<U64, Sample>& table) {
    std::vector<U64> keys;
    Sample value(0);
    IterHint hint;
    // The next step is found from the last key delivered, with the hint beside it. Both tables are
    // walked through their common base, so their orders can be compared.
    for (bool more = table.first(value, hint); more; more = table.next(keys.back(), value, hint)) {
      keys.push_back(value.key());
    }
    return keys;
  }
  // Call it after settle(). Beyond equal keys in equal order, the keys rebuilt from the events
  // must match the table, which shows that no event was lost, and both sides must have reached the
  // same sequence.
  void expectLevel() {
    const std::vector<U64> keys = keysOf(*writer_);
    EXPECT_EQ(keysOf(*shadow_), keys);
    EXPECT_EQ(shadow_->members(), keys.size());
    EXPECT_EQ(replay_, std::set(keys.begin(), keys.end()));
    EXPECT_EQ(shadow_->sequence(), writer_->sequence());
    EXPECT_TRUE(shadow_->quiesced());
    EXPECT_TRUE(writer_->quiesced());
  }

  template <class Word>
  void overwrite(const std::string& file, off_t offset, Word word) {
    // The type of the word decides how many bytes are replaced, which is why callers spell it out,
    // as in U32{3}.
    patchBytes(writer_->rootPath().pathOf(file), offset, &word, sizeof word);
  }

  void collectionReadyIs(bool) override { hear("ready"); }
  void corruptionDetected(const std::string& reason) override { hear("corrupt " + reason); }
  void handleDisconnect() override { hear("disconnect"); }
  void mountStatusChanged() override { hear("status"); }

  void hear(const std::string& event) {
    // Recorded before the reaction runs, so the event is listed even if the reaction throws or
    // ends the shadow.
    events_.push_back(event);
    if (reaction_) reaction_(event);
  }

  Dravo::Platform::DebugHandler& handler_ = Dravo::Platform::getDebugHandler("test");
  std::vector<std::string> events_;
  // The keys that a listener would hold who knew nothing but the events.
  std::set<U64> replay_;
  /// Runs inside every callback.
  std::function<void(const std::string&)> reaction_;
  const Notify<U64, Sample> callbacks_{
      .onValue =
          [this](const Sample& value) {
            replay_.insert(value.key());
            hear(Dravo::concat("=", value.key(), ":", value.version()));
          },
      .onKey =
          [this](const U64& key) {
            replay_.insert(key);
            hear(Dravo::concat("+", key));
          },
      .onKeyRemoved =
          [this](const U64& key) {
            // A removal may be reported only for a key that was announced and not yet removed.
            // Insertions are not checked like this, since a change to a known key is announced
            // again.
            EXPECT_EQ(replay_.erase(key), 1u);
            hear(Dravo::concat("-", key));
          }};
  std::unique_ptr<PelkoBase<U64, Sample>> writer_;
  // Declared last and so destroyed first, while the events and callbacks that it may still use are
  // there.
  std::unique_ptr<PelkoBase<U64, Sample>> shadow_;
};

TEST_F(PelkoShadowTest, SynchronisesInsideInitializeAndThenFollowsTheQueue) {
  writeKeys(3);
  createShadow();
  ASSERT_TRUE(shadow_->initialize());
  // Without the asynchronous option the whole synchronisation happens inside initialize(), before
  // any turn of the loop. It walks the slots from the last to the first, hence key 2 before key 0.
  EXPECT_THAT(events_, ElementsAre("+2", "+1", "+0", "ready", "status"));
  EXPECT_EQ(shadow_->mountStatus(), 2);
  EXPECT_EQ(shadow_->type(), PelkoType::shadow);
  settle();

  write(1);
  EXPECT_FALSE(shadow_->quiesced());
  EXPECT_THAT(settle(), ElementsAre("+1")) << "an unchanged value is reported too";
  write(1, 2);
  write(2, 2);
  write(1, 3);
  // Three writes to two keys give two events, and key 1 stands where its latest change was, after
  // key 2.
  EXPECT_THAT(settle(), ElementsAre("+2", "+1")) << "changes of one key merge";
  remove(0);
  write(7);
  EXPECT_THAT(settle(), ElementsAre("-0", "+7")) << "the slot has gone to another key";
  write(8);
  remove(8);
  // Key 8 came and went before the shadow read the queue. It was never announced, so its removal
  // is not reported either.
  EXPECT_THAT(settle(), IsEmpty());
  expectLevel();
}

TEST_F(PelkoShadowTest, NeverGivesTheValueOfAKeyThatHasTakenTheSlot) {
  writeKeys(3);
  startShadow();
  remove(1);
  write(9, 5);
  // The loop has not run, so the shadow still takes the slot for that of key 1 and knows nothing
  // of key 9. It must answer with neither value rather than give the one for the other.
  EXPECT_EQ(versionOf(1), 0u);
  EXPECT_EQ(versionOf(9), 0u);
  EXPECT_THAT(keysOf(*shadow_), UnorderedElementsAre(0, 2));
  EXPECT_EQ(shadow_->readerCounters().shadowKeyMismatches, 2u);
  bool found;
  // A direct lookup goes to the writer's table and finds key 9 before the shadow has heard of it.
  EXPECT_EQ(shadow_->directLookup(9, found, nullptr), Sample(9, 5));
}

TEST_F(PelkoShadowTest, ACallbackSeesTheValueThatItIsToldOfAndItsAnchorOutlastsARemap) {
  startShadow();
  write(1, 1);
  reaction_ = [&](const std::string& event) {
    // Acts on key 1 only while it is at version 1. The write of version 2 below brings another
    // "+1", which has to return here or the writes would start over.
    if (event != "+1" || versionOf(1) != 1) return;
    for (U64 key = 2; key < 2000; ++key) write(key);
    bool found;
    // The writes above made the table grow, and reading through it directly brings the shadow to
    // the larger files. The value that the callback was told of, and its anchor, must survive
    // that.
    shadow_->directLookup(2, found, nullptr);
    EXPECT_EQ(versionOf(1), 1u);
    EXPECT_NO_THROW(shadow_->validateVersionAnchor());
    write(1, 2);
    // Within the callback the answer stays at version 1 although the writer is already at 2. Only
    // the anchor shows that the value is out of date.
    EXPECT_EQ(versionOf(1), 1u);
    EXPECT_THROW(shadow_->validateVersionAnchor(), Mem::VersionMismatchException);
  };
  settle();
  EXPECT_EQ(versionOf(1), 2u);
  expectLevel();
}

TEST_F(PelkoShadowTest, KeysThatAShrinkMovesAreNeverReportedAsRemoved) {
  writeKeys(2000);
  startShadow();
  for (U64 key = 0; key < 1990; ++key) {
    remove(key);
    // The loop runs after keys 0, 700 and 1400, so the shadow meets some removals in mid-course
    // and the rest in one go.
    if (key % 700 == 0) runPending();
  }
  const std::vector<std::string> events = settle();
  // runPending() leaves the events in place, so this list covers the whole run: one removal for
  // each of the 1990 keys removed. A moved key reported as gone would raise the number.
  EXPECT_EQ(std::ranges::count_if(events, [](auto& event) { return event[0] == '-'; }), 1990);
  expectLevel();
  const Reader::Counters counters = shadow_->readerCounters();
  // The counters prove that the case really came up: keys were moved and the queue was remapped,
  // and the shadow got through without falling back on a resynchronisation.
  EXPECT_GT(counters.shadowMovedKeys, 0u);
  EXPECT_GT(counters.conquerRemaps, 0u);
  EXPECT_EQ(counters.resyncs, 0u);
}

TEST_F(PelkoShadowTest, WorksInSlicesThatAlwaysMakeProgressAndPausesBetweenKeys) {
  writeKeys(20);
  createShadow({.asynchronous = true});
  // With a yield time of -1 a slice is over before it begins, so each does no more than the
  // progress it must make.
  shadow_->yieldTimeIs(-1);
  shadow_->sampleIs(0);
  ASSERT_TRUE(shadow_->initialize());
  EXPECT_THAT(events_, IsEmpty());

  // A pause made inside a callback must hold before the next key, so a single event gets through.
  reaction_ = [&](const std::string&) { shadow_->notifying(false); };
  EXPECT_THAT(settle(), ElementsAre("+19"));
  EXPECT_EQ(shadow_->mountStatus(), 1);
  reaction_ = {};
  shadow_->notifying(true);
  settle();
  EXPECT_EQ(shadow_->mountStatus(), 2);
  EXPECT_GE(shadow_->readerCounters().syncYields, 18u);

  // The same values are written again, and the queue reports them in the order of writing, so key
  // 0 comes first here, where the walk began with 19. The other 19 follow after the pause.
  writeKeys(20);
  reaction_ = [&](const std::string&) { shadow_->notifying(false); };
  EXPECT_THAT(settle(), ElementsAre("+0"));
  reaction_ = {};
  shadow_->notifying(true);
  EXPECT_EQ(settle().size(), 19u);
  EXPECT_GE(shadow_->readerCounters().conquerYields, 18u);
  expectLevel();
}

TEST_F(PelkoShadowTest, APausedSynchronisationOfNoSlotsResumes) {
  createShadow();
  shadow_->notifying(false);
  ASSERT_TRUE(shadow_->initialize());
  // Written while the synchronisation is paused. There was no slot to walk, yet readiness must
  // still wait for the pause to end, and this key then comes after it, from the queue.
  write(1);
  EXPECT_THAT(settle(), IsEmpty());
  shadow_->notifying(true);
  EXPECT_THAT(settle(), ElementsAre("ready", "status", "+1"));
}

TEST_F(PelkoShadowTest, ReconnectsAndResynchronisesOnlyIfTheQueueHasMovedOn) {
  writeKeys(1000);
  startShadow();
  startWriter();
  // A single change since the disconnect is still in the queue, so the shadow catches up from
  // there without a resynchronisation.
  write(5, 2);
  EXPECT_THAT(settle(), testing::Contains("disconnect"));
  ASSERT_TRUE(shadow_->initialize());
  settle();
  EXPECT_EQ(shadow_->readerCounters().resyncs, 0u);
  expectLevel();

  startWriter();
  settle();
  for (U64 key = 3; key < 1000; ++key) remove(key);
  // So many writes push the records of the removals out of the queue, and the shadow has to
  // compare the tables instead.
  for (int i = 0; i < 5000; ++i) write(0);
  EXPECT_THAT(settle(), IsEmpty());
  ASSERT_TRUE(shadow_->initialize());
  // A key store has no values to compare, so a resynchronisation also names keys that are still
  // there, such as 1, besides those that are gone.
  EXPECT_THAT(settle(), testing::IsSupersetOf({"+1", "-999"}));
  EXPECT_EQ(shadow_->readerCounters().resyncs, 1u);
  expectLevel();
}

TEST_F(PelkoShadowTest, ACallbackThatThrowsInASynchronisationCostsNoKey) {
  reaction_ = [](const std::string& event) {
    if (event == "ready" || event == "-1") throw std::runtime_error(event);
  };
  writeKeys(2);
  createShadow({.asynchronous = true});
  shadow_->notifying(false);
  ASSERT_TRUE(shadow_->initialize());
  settle();  // The acknowledgement comes before the walk.
  shadow_->notifying(true);
  EXPECT_THROW(settle(), std::runtime_error);
  write(2);
  settle();
  expectLevel();

  startWriter();
  settle();
  remove(1);
  write(3);  // Takes the slot of key 1.
  for (int i = 0; i < 5000; ++i) write(0);
  ASSERT_TRUE(shadow_->initialize());
  // The reaction throws after replay_ has already dropped key 1. Reporting that removal again
  // would fail the check in onKeyRemoved, and breaking off the walk for good would fail
  // expectLevel().
  EXPECT_THROW(settle(), std::runtime_error);
  settle();
  EXPECT_EQ(shadow_->readerCounters().resyncs, 1u);
  expectLevel();
}

TEST_F(PelkoShadowTest, DetachReportsTheKeysOnlyIfAsked) {
  writeKeys(2);
  startShadow();
  shadow_->detach();
  EXPECT_THAT(settle(), IsEmpty());

  startShadow({.notifyOnFlush = true});
  shadow_->detach();
  // The second detach finds nothing left to flush and the later write is not heard, so each key is
  // reported once.
  shadow_->detach();
  write(3);
  EXPECT_THAT(settle(), ElementsAre("-0", "-1"));
  EXPECT_EQ(shadow_->mountStatus(), 0);
  EXPECT_EQ(versionOf(0), 0u);
  // A shadow that was detached cannot be started again, unlike one that merely lost its writer.
  EXPECT_FALSE(shadow_->initialize());
}

TEST_F(PelkoShadowTest, MayBeDetachedOrDeletedFromAnyOfItsCallbacks) {
  // From the first synchronisation, from the queue, from the socket and from the flush.
  for (const std::string trigger : {"+1", "ready", "status", "-0", "+7", "disconnect", "-7"}) {
    for (const bool deleting : {false, true}) {
      for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(Dravo::concat(trigger, " deleting:", deleting, " async:", asynchronous));
        writer_->cleanup();
        startWriter();
        writeKeys(3);
        bool ended = false;
        reaction_ = [&](const std::string& event) {
          // Once the shadow has ended, only the removals of the flush may still be heard, and
          // those only after a detach, not after a deletion.
          EXPECT_TRUE(!ended || (!deleting && event[0] == '-')) << event;
          // The flag is set before the shadow is ended, so an event that the ending itself brings
          // about cannot strike a second time.
          if (event != trigger || std::exchange(ended, true)) return;
          deleting ? shadow_.reset() : shadow_->detach();
        };
        createShadow({.asynchronous = asynchronous, .notifyOnFlush = true});
        const bool attached = shadow_->initialize();
        // A trigger that fires inside initialize() must make it return false; in the asynchronous
        // case the same trigger comes later and the call succeeds.
        EXPECT_EQ(attached, !ended);
        settle();
        // These steps bring on the later triggers: "-0" and "+7" from the queue, "disconnect" from
        // the new writer, and "-7" from the flush of the final detach.
        remove(0);
        write(7);
        write(8);
        settle();
        startWriter();
        settle();
        if (shadow_) shadow_->detach();
        EXPECT_TRUE(ended);
        // The reaction refers to variables of this run, so it has to go before they do.
        reaction_ = {};
      }
    }
  }
}

TEST_F(PelkoShadowTest, DamageInTheQueueIsReportedOnceAndEndsTheShadow) {
  constexpr off_t kSwap = offsetof(Conquer::Header, swap);
  constexpr off_t kSize = offsetof(Conquer::Header, size);
  constexpr off_t kCount = offsetof(Conquer::Header, count);
  // Counted from 0, this is record 3, the one that the write of key 3 fills after the first three.
  constexpr off_t kFourthRecord = kCount + 4 + 3 * Conquer::kRecordSize;
  const struct {
    std::function<void()> damage;
    const char* reason;
  } cases[] = {
      {[&] {
         overwrite("conquer0", kSwap, Mem::VerU32{9, 2});
       },
       "bad tableId: 2"},
      {[&] { overwrite("conquer0", kCount, U32{1}); }, "unexpected position in active queue"},
      {[&] { overwrite("conquer0", kFourthRecord, U32{3}); }, "unexpected sequence in active"},
      {[&] {
         overwrite("conquer0", kSwap, Mem::VerU32{9, 0});
         // The last of 2^30 records has the index 2^30 - 1, which is the 1073741823 in the reason.
         overwrite("conquer0", kCount, U32{1 << 30});
       },
       "out-of-range index:1073741823"},
      {[&] {
         overwrite("conquer0", kSwap, Mem::VerU32{9, 0});
         overwrite("conquer0", kSize, Mem::VerU32{9, 1 << 30});
       },
       "requesting to map"},
  };
  for (const auto& [damage, reason] : cases) {
    writer_->cleanup();
    startWriter();
    writeKeys(3);
    startShadow();
    write(3);
    // The damage falls between the write and the turn of the loop, so the shadow meets it on its
    // way to the new record. Key 3 must not be announced.
    damage();
    EXPECT_THAT(settle(), ElementsAre(HasSubstr(reason)));
    EXPECT_EQ(shadow_->mountStatus(), 0);
    EXPECT_FALSE(shadow_->connected());
  }
}

TEST_F(PelkoShadowTest, DamageMetInTheFirstSynchronisationIsNotReadiness) {
  writeKeys(3);
  createShadow({.asynchronous = true});
  ASSERT_TRUE(shadow_->initialize());
  // An asynchronous shadow leaves its walk to the loop, so the damage is in place before the first
  // slot is read, and neither "ready" nor "status" may follow.
  overwrite("slots", offsetof(SlotTable::Header, numSlots), Mem::VerU32{99, 1 << 24});
  EXPECT_THAT(settle(), ElementsAre(HasSubstr("requesting to map")));
  EXPECT_EQ(shadow_->mountStatus(), 0);
}

TEST_F(PelkoShadowTest, DamageMetAtAnAcknowledgementIsReported) {
  writeKeys(3);
  createShadow();
  ASSERT_TRUE(shadow_->initialize());
  overwrite("conquer0", offsetof(Conquer::Header, minSeq), U64{9});
  overwrite("conquer0", offsetof(Conquer::Header, swap), Mem::VerU32{9, 2});
  // The list also holds the events of the start, which were not drained, so only the last one is
  // checked.
  EXPECT_THAT(settle().back(), HasSubstr("bad tableId"));
  EXPECT_EQ(shadow_->mountStatus(), 0);
}

TEST_F(PelkoShadowTest, ASlotThatCannotBeReadCountsAsRemoved) {
  writeKeys(2);
  startShadow();
  write(1, 2);
  constexpr off_t kOffsetOfSecondSlot = SlotTable::fileSize(1) + offsetof(SlotTable::Slot, offset);
  overwrite("slots", kOffsetOfSecondSlot, U32{0xFFFFFF00});
  // The change to key 1 leads to an entry that cannot be reached, so the key is reported as gone.
  // The shadow itself stays attached and still answers for key 0.
  EXPECT_THAT(settle(), ElementsAre("-1"));
  EXPECT_EQ(versionOf(0), 1u);
}

TEST_F(PelkoShadowTest, AValueStoreAnswersFromItsCopiesAndReportsOnlyNews) {
  writeKeys(1000);
  startShadow<ValueShadowStore<U64, Sample>>();
  write(1, 2);
  write(2, 1);
  remove(3);
  // The loop has not run, so the answers come from the shadow's copies: key 1 in its old version,
  // and key 3 although it has been removed.
  EXPECT_EQ(versionOf(1), 1u);
  EXPECT_EQ(versionOf(3), 1u);
  // Key 2 was written with the value it already had, but a change that comes through the queue is
  // reported all the same.
  EXPECT_THAT(settle(), ElementsAre("=1:2", "=2:1", "-3"));

  for (U64 key = 4; key < 990; ++key) {
    remove(key);
    // Running the loop after each removal takes the shadow through the shrinks step by step.
    runPending();
  }
  EXPECT_THAT(settle(), testing::Each(testing::StartsWith("-"))) << "a move is no news";
  EXPECT_GT(shadow_->readerCounters().shadowMovedKeys, 0u);
  expectLevel();

  startWriter();
  settle();
  for (int i = 0; i < 5000; ++i) write(995, 7);
  ASSERT_TRUE(shadow_->initialize());
  // With copies to compare, a resynchronisation reports only the value that differs. The other
  // keys that are left were not touched and stay silent.
  EXPECT_THAT(settle(), ElementsAre("=995:7"));
  EXPECT_EQ(shadow_->readerCounters().resyncs, 1u);
  EXPECT_EQ(versionOf(995), 7u);
  expectLevel();
}

}  // namespace
}  // namespace Pelko
