/*
 * Takes a map of samples through its life as writer, reader and key shadow, with both ends in one
 * process. The fixture names a writer and a reader on the same table, and neither is mounted until
 * a test calls init. A mounted reader's lookups see the writer's changes directly, but callbacks
 * and remounts wait for the event loop, which the tests turn with runPending or runUntil.
 * Callbacks append words to one shared string that events() empties as it returns it, so each
 * expectation covers what happened since the previous one.
 */
#include "Pelko/PelkoMap.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include <gmock/gmock.h>

#include "support/Churn.h"
#include "support/Loop.h"
#include "support/TraceCapture.h"

namespace {

using Pelko::MapDescriptor;
using Pelko::PelkoType;
using Test::iteratesBefore;
using Test::Sample;
using Test::SampleMap;
using testing::HasSubstr;
using testing::ThrowsMessage;

const MapDescriptor kWriter(PelkoType::writer, 1024);
const MapDescriptor kReader(PelkoType::reader);
const MapDescriptor kKeyShadow(PelkoType::keyshadow);

// Works on its own copy of the descriptor, so the shared constants stay as they are.
MapDescriptor with(MapDescriptor descriptor, bool MapDescriptor::*option) {
  descriptor.*option = true;
  return descriptor;
}

// A lookup yields a reference even for an absent key, so the flag has to be checked along with the
// value.
bool holds(const SampleMap& map, const Sample& expected) {
  bool found;
  const Sample& value = map.safeLookup(expected.key(), found);
  return found && value == expected;
}

class PelkoMapTest : public testing::Test {
 protected:
  void record(SampleMap& map) {
    map.callbacksIs({.onCollection = [this] { events_ += "collection "; },
                     .onKey = [this](U64 key) { events_ += Dravo::concat("key", key, " "); },
                     .onMountStatus = [this] { events_ += "status "; }});
  }
  Mem::ControlBase::ReadyCallback recordReady() {
    return [this](Mem::ControlBase*, bool ready) { events_ += ready ? "ready " : "gone "; };
  }
  std::string events() { return std::exchange(events_, ""); }

  // Declared before the maps and so destroyed after them: a callback during their destruction
  // still has a string to append to.
  std::string events_;
  SampleMap writer_{"a/table"};
  SampleMap reader_{"a/table"};
};

TEST_F(PelkoMapTest, IsAnEmptyReadOnlyTableUntilInitSucceeds) {
  writer_.init(kWriter);
  SampleMap rival("a/table");
  EXPECT_THROW(rival.init(kWriter), Dravo::InvalidInitializeException);

  // A map that was never initialised and one whose init was refused must behave alike: no entries,
  // an iterator that is false at once, and writes turned down.
  for (SampleMap* map : {&reader_, &rival}) {
    EXPECT_FALSE(map->initialized());
    EXPECT_FALSE(holds(*map, Sample(0)));
    EXPECT_FALSE(SampleMap::IteratorConst(map));
    EXPECT_THAT([&] { map->safeWrite(Sample(1)); },
                ThrowsMessage<Dravo::NoPermissionException>("write to read-only Pelko table"));
  }
  EXPECT_THAT(rival.owner(), testing::EndsWith(Dravo::concat(":", ::getpid())));

  writer_.safeWrite(Sample(1, 5));
  // Giving up control leaves the entries in place, so the rival can now take the table over and
  // still find key 1.
  writer_.controlDetach();
  rival.init(kWriter);
  EXPECT_TRUE(holds(rival, Sample(1, 5)));
}

TEST_F(PelkoMapTest, CleansUpFirstOnlyOnceNothingCanRefuseTheDescriptor) {
  const MapDescriptor fresh = with(kWriter, &MapDescriptor::cleanupFirst);
  writer_.init(fresh);
  writer_.safeWrite(Sample(1, 5));
  // An equal descriptor is accepted again, but its wish for a cleanup must not be carried out a
  // second time: the reader below still has to find key 1.
  writer_.init(fresh);
  EXPECT_THROW(SampleMap("a/table").init(fresh), Dravo::InvalidInitializeException);
  EXPECT_THAT([&] { writer_.init(kWriter); }, ThrowsMessage<Dravo::InvalidInitializeException>(
                                                  HasSubstr("already initialized with")));
  writer_.controlDetach();

  // Each descriptor has its own ground for refusal, and the loop adds the wish for a cleanup to
  // each. Were the cleanup done before the checks, key 1 would be gone when the reader looks for
  // it.
  const std::pair<MapDescriptor, const char*> refusals[] = {
      {with(kWriter, &MapDescriptor::heap), "heap allocation in non-local mode"},
      {MapDescriptor(PelkoType::writer, 0), "0 is not a valid initialization size"},
      {MapDescriptor(PelkoType::shadow), "with Test::Sample mounted in 'shadow' mode"}};
  for (const auto& refusal : refusals) {
    EXPECT_THAT([&] { writer_.init(with(refusal.first, &MapDescriptor::cleanupFirst)); },
                ThrowsMessage<Dravo::InvalidInitializeException>(HasSubstr(refusal.second)));
  }
  reader_.init(kReader);
  EXPECT_TRUE(holds(reader_, Sample(1, 5)));

  SampleMap successor("a/table");
  // Nothing stands against this descriptor once the former writer has detached, so here the
  // cleanup does run and the table starts empty.
  successor.init(fresh);
  EXPECT_EQ(successor.members(), 0u);
}

TEST_F(PelkoMapTest, AsynchronousOwnerHearsOfEntriesOnlyAfterAdvertising) {
  writer_.init(kWriter);
  writer_.safeWrite(Sample(1));
  record(reader_);
  reader_.init(kKeyShadow, recordReady());
  ASSERT_TRUE(runUntil([&] { return reader_.mountStatus() == 2; }));
  // Two status changes lead to 2, with readiness between them. Key 1 is already there but is not
  // announced, because the collection has not been advertised.
  EXPECT_EQ(events(), "status ready status ");
  // Pausing is refused with an assertion at this stage, and so is a second advertisement below.
  EXPECT_THROW(reader_.notifying(false), Dravo::AssertException);

  reader_.advertiseCollectionReady();
  // One word stands for the whole collection: key 1 is not named, whereas key 2, written after the
  // advertisement, gets an event of its own.
  EXPECT_EQ(events(), "collection status ");
  EXPECT_THROW(reader_.advertiseCollectionReady(), Dravo::AssertException);
  writer_.safeWrite(Sample(2));
  ASSERT_TRUE(runUntil([&] { return reader_.members() == 2; }));
  EXPECT_EQ(events(), "key2 ");
}

TEST_F(PelkoMapTest, ReaderFollowsWritersAsTheyComeAndGo) {
  record(reader_);
  reader_.init(kReader, recordReady());
  // Without a writer init neither throws nor calls back; the reader waits for a table to appear.
  EXPECT_EQ(events(), "");

  writer_.init(kWriter);
  writer_.safeWrite(Sample(1, 5));
  ASSERT_TRUE(runUntil([&] { return holds(reader_, Sample(1, 5)); }));
  EXPECT_EQ(events(), "ready status ");
  EXPECT_THROW(reader_.cleanupAndDetach(), Dravo::NoPermissionException);

  // A restart on the same files goes unnoticed.
  writer_.controlDetach();
  writer_.init(kWriter);
  runPending();
  EXPECT_EQ(events(), "");

  // New files, both before the reader's loop has a turn, do not.
  writer_.cleanupAndDetach();
  writer_.init(kWriter);
  writer_.safeWrite(Sample(2, 6));
  ASSERT_TRUE(runUntil([&] { return holds(reader_, Sample(2, 6)); }));
  // The old mount is given up, with its own status change, before the new one is announced, even
  // though both changes were made before the loop ran.
  EXPECT_EQ(events(), "gone status ready status ");

  writer_.cleanupAndDetach();
  ASSERT_TRUE(runUntil([&] { return reader_.mountStatus() == 0; }));
  EXPECT_EQ(events(), "gone status ");
}

TEST_F(PelkoMapTest, FollowsAWriterThatCameWhileACallbackRanTheLoop) {
  writer_.init(kWriter);
  bool replaced = false;
  reader_.callbacksIs({.onMountStatus = [&] {
    // Running the loop below can change the mount status and enter this callback again, so only
    // the first call replaces the writer.
    if (std::exchange(replaced, true)) return;
    writer_.cleanupAndDetach();
    writer_.init(kWriter);
    writer_.safeWrite(Sample(1, 5));
    runPending();
  }});
  reader_.init(kReader);
  // The files that the reader mounted first were replaced while init was still in its callback.
  // Equal ids show that it ends up on the new ones.
  EXPECT_EQ(reader_.fenixId(), writer_.fenixId());
  EXPECT_TRUE(holds(reader_, Sample(1, 5)));
}

TEST_F(PelkoMapTest, RemountsOnItsTimerOrOnRequestAndLogsIt) {
  DrivenClock clock;
  TraceCapture syslog("Syslog");
  reader_.init(kReader);
  // The remount timer takes about a minute, so each step of 61 seconds brings one timeout, two in
  // all.
  clock.advance(61);
  clock.advance(61);
  EXPECT_EQ(reader_.readerCounters().remountTimeouts, 2u);

  reader_.notifying(false);
  writer_.init(kWriter);
  runPending();
  // With notifications off, the new writer goes unnoticed even though the loop has run.
  EXPECT_EQ(reader_.mountStatus(), 0);
  reader_.notifying(true);
  // Turning notifications on mounts at once, without a turn of the loop, and sets the count of
  // timeouts back to 0.
  EXPECT_EQ(reader_.mountStatus(), 1);
  EXPECT_EQ(reader_.readerCounters().remountTimeouts, 0u);

  // The reader drops its mount on this report, and the first timeout afterwards brings it back,
  // hence the 1 in the log line.
  reader_.corruptionDetected("test");
  clock.advance(61);
  EXPECT_EQ(syslog.count("ReaderMounter::timeout() remounted after 1 timeouts"), 1);
  reader_.detach();
  reader_.tryAttach();
  EXPECT_EQ(syslog.count("CANARY: mounted "), 1);

  // A writer passes the report on to its caller as an exception and stays mounted, unlike a
  // reader.
  EXPECT_THROW(writer_.corruptionDetected("test"), Dravo::CorruptionDetectedException);
  EXPECT_EQ(writer_.mountStatus(), 1);
}

TEST_F(PelkoMapTest, CallbackThatThrowsFailsInitAndLeavesTheMapUsable) {
  writer_.init(kWriter);
  writer_.safeWrite(Sample(1, 5));
  for (const MapDescriptor& descriptor : {kReader, kKeyShadow}) {
    reader_.callbacksIs({.onMountStatus = [] { throw std::runtime_error("no"); }});
    EXPECT_THROW(reader_.init(descriptor), std::runtime_error);
    // The exception leaves the map unmounted, so it can be initialised again as soon as the
    // callback is gone.
    EXPECT_EQ(reader_.mountStatus(), 0);
    reader_.callbacksIs({});
    reader_.init(descriptor);
    EXPECT_TRUE(holds(reader_, Sample(1, 5)));
    reader_.controlDetach();
  }
}

// The n-th callback of a life that has them all: attach, keys, disconnect, flush, attach again.
TEST(PelkoMapCallbackTest, AnyCallbackMayDetachOrDestroyTheMap) {
  for (const bool destroy : {false, true}) {
    for (const MapDescriptor& mode : {kReader, with(kKeyShadow, &MapDescriptor::notifyOnFlush)}) {
      // Goes on as long as the last run was struck. If a whole life makes 5 callbacks, runs 1 to 5
      // strike at one of them each; in run 6 calls stays at 5, nothing strikes, and the loop ends
      // after checking an undisturbed map.
      for (int fatal = 1, calls = 1; calls >= fatal - 1; ++fatal) {
        SampleMap writer("table");
        writer.init(kWriter);
        writer.safeWrite(Sample(1));

        calls = 0;
        auto map = std::make_unique<SampleMap>("table");
        const auto strike = [&](auto...) {
          // The comparison is for equality, so the strike falls once, and callbacks that come
          // after it leave the map alone.
          if (++calls == fatal) destroy ? map.reset() : map->controlDetach();
        };
        map->callbacksIs({.onKey = strike, .onKeyRemoved = strike, .onMountStatus = strike});
        map->init(mode);
        writer.safeWrite(Sample(2));
        runPending();
        writer.cleanupAndDetach();
        runPending();
        writer.init(kWriter);
        runPending();
        if (map) {
          // A map that was struck must stay detached although another writer has turned up since;
          // one that was not must be mounted again.
          EXPECT_EQ(map->initialized(), calls < fatal) << mode << fatal;
          EXPECT_EQ(map->mountStatus() != 0, calls < fatal) << mode << fatal;
        }
        // The next run uses the same table name and must not find entries of this one.
        writer.cleanupAndDetach();
      }
    }
  }
}

TEST_F(PelkoMapTest, IterationGoesOnFromAnyKeyWhateverBecameOfItsHint) {
  writer_.init(kWriter);
  reader_.init(kReader);
  std::vector<U64> keys;
  const auto fillTo = [&](U64 count) {
    while (keys.size() < count) {
      // The keys are 0 to size - 1 in some order, so the size is the next unused key even after a
      // sort.
      keys.push_back(keys.size());
      writer_.safeWrite(Sample(keys.back()));
    }
    // Sorted as the table iterates, the vector tells what must follow any given key.
    std::sort(keys.begin(), keys.end(), iteratesBefore);
  };
  fillTo(8);
  std::vector<SampleMap::IteratorConst> iterators;
  for (const U64 key : keys) {
    iterators.emplace_back(&reader_, key);
    // An iterator that has reached the end has no key to go on from, so it is dropped.
    if (!++iterators.back()) iterators.pop_back();
  }

  // Several doublings, which a lookup follows behind the iterators' backs.
  fillTo(200);
  ASSERT_TRUE(holds(reader_, Sample(199)));
  for (auto& entry : iterators) {
    const auto rest = std::find(keys.begin(), keys.end(), entry.key());
    std::vector<U64> met;
    for (; entry; ++entry) met.push_back(entry.key());
    // Starting at its own key, each old iterator must meet exactly the later keys in order,
    // including those written since it was made.
    EXPECT_EQ(met, std::vector(rest, keys.end()));
  }

  ASSERT_TRUE(writer_.safeRemove(keys[50]));
  EXPECT_EQ(writer_.removedValue(), Sample(keys[50]));
  // The start key is gone from the table but still has its place in the order, so iteration goes
  // on with its successor.
  EXPECT_EQ(SampleMap::IteratorConst(&reader_, keys[50]).key(), keys[51]);
  EXPECT_EQ(reader_.mountStatus(), 1);
}

TEST_F(PelkoMapTest, AnchorTellsWhetherTheValueLookedUpStillStands) {
  writer_.init(kWriter);
  reader_.init(kReader);
  writer_.safeWrite(Sample(1, 5));
  ASSERT_TRUE(holds(reader_, Sample(1, 5)));
  const auto anchor = reader_.getCacheVersionAnchor();
  writer_.safeWrite(Sample(2, 6));
  // Speaks by throwing: a write to key 2 must not upset the anchor taken by the lookup of key 1.
  reader_.validateVersionAnchor();

  *writer_.directUpdate(1) = Sample(1, 7);
  writer_.directCommit();
  EXPECT_THROW(reader_.validateVersionAnchor(), Mem::VersionMismatchException);
  ASSERT_TRUE(holds(reader_, Sample(1, 7)));
  // The latest lookup has moved the reader to a fresh anchor, but the saved copy still belongs to
  // version 5 and stays outdated.
  EXPECT_FALSE(reader_.compareVersionAnchor(anchor));

  ASSERT_FALSE(holds(reader_, Sample(3)));
  // A lookup that finds nothing leaves no anchor, and asking for its validation is a misuse rather
  // than a mismatch.
  EXPECT_THROW(reader_.validateVersionAnchor(), Dravo::AssertException);
}

}  // namespace
