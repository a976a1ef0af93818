/*
 * Tests the queue that tells readers which slots changed, each change carrying a rising sequence
 * number. Readers report over a socket how far they have come, and the event loop passes these
 * reports to the writer, which may then drop records and raise minSeq. A reader behind minSeq can
 * no longer rely on the queue. The tests compare it with a simple model, measure its room on disk,
 * and restart it after damage, a full disk and a killed writer.
 */
#include "platform/Pelko/ConquerWriter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <random>

#include <gmock/gmock.h>

#include "platform/Mem/KickProtocol.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/Loop.h"

namespace Pelko {
namespace {

using testing::ElementsAre;

constexpr SharedMem::FenixId kId = 0x10007;
constexpr U32 kSlots = 3000;
constexpr U32 kDead = Conquer::kTombstone;

Dravo::Platform::DebugHandler& handler() { return Dravo::Platform::getDebugHandler("QueueTest"); }

struct QueueWriter : PelkoShrinker {
  explicit QueueWriter(const RootPath& root, bool local = false, bool conquer = true)
      : queue(handler(), root, counters, local, conquer, *this) {}
  // The socket is created before attaching and listening is enabled after it. True means that the
  // queue could not carry on from what readers may have seen.
  bool start() {
    queue.createKickSocket();
    const bool lost = queue.attach(kId);
    queue.doEnableListen();
    return lost;
  }
  void shrink() override { ++shrinks; }

  Writer::Counters counters;
  ConquerWriter queue;
  int shrinks = 0;
};

struct ConquerWriterTest : testing::Test {
  // The first call registers a reader that does nothing else.
  void report(U64 sequence) {
    if (!reader) reader = Dravo::connectUnix(root.socketPath(), Mem::Kick::kSocketType);
    // Running the pending work here makes the queue handle the report before the caller looks at
    // it.
    ASSERT_TRUE(Mem::Kick::send(reader.get(), Mem::Kick::Report{sequence, "reader"}));
    runPending();
  }

  // Reads the header through a read-only mapping of its own, so it sees what the file holds and
  // not the writer's private state.
  U64 minSeq() {
    Conquer files(handler(), root, false);
    files.file(0).attach(Conquer::kHeaderSize, Mem::Mode::readOnly);
    return files.header(0)->minSeq;
  }

  std::vector<U32> slots() {
    std::vector<U32> result;
    for (const Conquer::Record& record : queue.records()) result.push_back(record.slot);
    return result;
  }

  // Counts allocated blocks of both tables, because the files can keep their length while their
  // pages are given back.
  U64 space() {
    return allocatedBytes(root.pathOf("conquer0")) + allocatedBytes(root.pathOf("conquer1"));
  }

  void notifyEverySlot() {
    for (U32 slot = 0; slot < kSlots; ++slot) queue.notify(slot);
  }

  RootPath root{handler(), "table", true};
  QueueWriter writer{root};
  ConquerWriter& queue = writer.queue;
  Dravo::FileDescriptor reader;
  std::string reason;
};

TEST_F(ConquerWriterTest, KeepsTheLastChangeOfEachSlotThatAReaderHasYetToSee) {
  DrivenClock clock;
  std::mt19937 random(1);
  // The model holds the newest sequence of every slot, except those whose change was withdrawn.
  std::map<U32, U64> lastChange;
  U64 reported = 0, floor = 0;
  writer.start();
  report(0);

  for (int round = 0; round < 150; ++round) {
    const U32 range = 1 + random() % kSlots;
    for (U32 changes = random() % 2000; changes > 0; --changes) {
      const U32 slot = random() % range;
      queue.notify(slot);
      lastChange[slot] = queue.sequence();
    }
    const U32 withdrawn = queue.records().back().slot;
    if (round % 3 == 0 && queue.tombstone(withdrawn)) lastChange.erase(withdrawn);
    // The added 1 lets the report reach the newest sequence and avoids a remainder by zero when
    // the reader is already up to date.
    if (round % 4 == 0) report(reported += random() % (queue.sequence() - reported + 1));
    if (round % 20 == 0) report(reported = queue.sequence());
    if (round % 5 == 0) clock.advance(1);
    if (round % 7 == 0) {
      queue.detach();
      ASSERT_FALSE(writer.start());
      // Dropping the old connection makes the next report register the reader again with the
      // restarted queue.
      reader.reset();
      report(reported);
    }

    ASSERT_TRUE(queue.validate(kId, kSlots, reason)) << reason;
    ASSERT_EQ(queue.records().back().loadSequence(), queue.sequence());
    // The exchange yields the previous floor while storing the current one, so minSeq is shown not
    // to fall from round to round.
    ASSERT_GE(minSeq(), std::exchange(floor, minSeq()));
    ASSERT_LE(floor, reported);
    std::map<U32, U64> held;
    for (const Conquer::Record& record : queue.records()) {
      if (record.slot == kDead) continue;
      // The index must lead back to this very record, which also rules out two live records for
      // one slot.
      ASSERT_EQ(queue.position(record.slot), &record - queue.records().data());
      held[record.slot] = record.loadSequence();
    }
    for (const auto& [slot, sequence] : lastChange) {
      ASSERT_EQ(queue.position(slot) != ConquerWriter::kNoPosition, held.contains(slot));
      // A slot either has its newest change in the queue or lost it at or below the floor, which
      // the reader has already reported.
      ASSERT_TRUE(held.contains(slot) ? held[slot] == sequence : sequence <= floor) << slot;
    }
  }
  EXPECT_GT(writer.counters.queueSwaps, 20u);
}

TEST_F(ConquerWriterTest, TakesRoomOnlyWhileAReaderLags) {
  DrivenClock clock;
  writer.start();
  const U64 idle = space();
  notifyEverySlot();
  // With no reader registered, 3000 changes must not take any additional disk space.
  EXPECT_EQ(space(), idle);
  EXPECT_TRUE(queue.quiesced());

  report(queue.sequence());
  const U64 swaps = writer.counters.queueSwaps;
  for (int i = 0; i < 20; ++i) notifyEverySlot();
  // With 4096-byte pages the bound is 6000 + 341 + 2 = 6343 records, although 60000 changes went
  // in.
  EXPECT_LE(queue.capacity(), 2 * kSlots + Mem::pageSize_ / 12 + 2);
  EXPECT_LE(writer.counters.queueSwaps - swaps, 30u);
  EXPECT_FALSE(queue.quiesced());

  report(queue.sequence());
  EXPECT_TRUE(queue.clientQuiesced("reader"));
  EXPECT_FALSE(queue.clientQuiesced(""));
  // The reader has caught up, but the pages are given back only once the clock moves on.
  clock.advance(1);
  EXPECT_EQ(space(), idle);
}

TEST_F(ConquerWriterTest, ACorralOutlivesLaterChangesUntilTheReadersHavePassedIt) {
  writer.start();
  report(0);
  queue.markShrinkStart();
  queue.markShrinkEnd();
  // Nothing changed between the two marks, so there is no corral to wait for.
  EXPECT_EQ(queue.corralStart(), 0u);

  queue.notify(9);
  queue.markShrinkStart();
  queue.notify(1);
  EXPECT_TRUE(queue.tombstone(9));
  queue.notify(9);
  queue.markShrinkEnd();
  const U64 swaps = writer.counters.queueSwaps;
  while (writer.counters.queueSwaps == swaps) queue.notify(1);
  // The three changes have sequences 1 to 3, and the corral covers 2 and 3. Its records for slots
  // 1 and 9 survive the swap although slot 1 has changed again, and the withdrawn 9 no longer has
  // a position.
  EXPECT_THAT(slots(), ElementsAre(1, 9, kDead, 1));
  EXPECT_EQ(queue.position(9), ConquerWriter::kNoPosition);

  report(2);
  EXPECT_EQ(queue.corralEnd(), 3u);
  // Sequence 3 still belongs to the corral, so a reader that stands at 2 holds back the shrinking.
  EXPECT_EQ(writer.shrinks, 0);
  report(3);
  EXPECT_EQ(queue.corralStart(), 0u);
  EXPECT_EQ(writer.shrinks, 1);
  EXPECT_THAT(slots(), ElementsAre(kDead, kDead, kDead, 1));
  EXPECT_EQ(minSeq(), 3u);

  // One that is left over from before a restart has no reader to wait for.
  queue.markShrinkStart();
  queue.notify(2);
  queue.markShrinkEnd();
  writer.start();
  EXPECT_EQ(queue.position(2), ConquerWriter::kNoPosition);
  // Starting does not call back into the owner directly; the shrink arrives with the next turn of
  // the loop.
  EXPECT_EQ(writer.shrinks, 1);
  runPending();
  EXPECT_EQ(writer.shrinks, 2);
}

TEST_F(ConquerWriterTest, AFullFileSystemCostsTheReadersTheirPlaceAndTheWriterNothing) {
  writer.start();
  report(0);
  {
    // Records of 3000 slots do not fit into one page, so growth fails while the reader is still at
    // 0.
    const FileSizeLimit full(Mem::pageSize_);
    notifyEverySlot();
  }
  EXPECT_EQ(queue.numReaders(), 0u);
  // The reader had reported 0, so the raised floor tells it that changes are missing from the
  // queue.
  EXPECT_GT(minSeq(), 0u);
  EXPECT_EQ(writer.counters.queueOverflows, 1u);
  EXPECT_TRUE(queue.validate(kId, kSlots, reason)) << reason;
}

TEST_F(ConquerWriterTest, AfterAWritersDeathNoReaderCountsAsCurrent) {
  // How far the child had come, in memory that outlives it.
  U64& announced = *static_cast<U64*>(
      ::mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  // The range of slots goes from 1 to 2401 over the rounds, so the kills hit queues of different
  // shapes.
  for (U32 round = 0; round < 25; ++round) {
    const U64 before = announced;
    ChildProcess child([&] {
      writer.start();
      report(queue.sequence());
      for (U32 i = 0;; ++i) {
        queue.notify(i % (1 + round * 100));
        // The number is stored after the change, so a kill in between leaves the queue one change
        // ahead of it.
        Mem::Atomics::store64(announced, queue.sequence());
      }
    });
    ASSERT_TRUE(waitUntil([&] { return Mem::Atomics::load64(announced) > before; }));
    child.kill();

    QueueWriter next(root);
    ASSERT_FALSE(next.start());
    EXPECT_TRUE(next.queue.validate(kId, kSlots, reason)) << reason;
    // Even a reader that saw the last announced change must fall below the floor. The upper bound
    // allows for one unannounced change and one step by the restart.
    EXPECT_GT(minSeq(), announced);
    EXPECT_LE(minSeq(), announced + 2);
    EXPECT_EQ(next.queue.records().back().loadSequence(), minSeq());
    next.queue.detach();
  }
  ::munmap(&announced, 8);
}

TEST_F(ConquerWriterTest, DamageIsFoundLiveAndAtTheNextStart) {
  // A record takes 12 bytes, so the size 0x15555556 stands for 2^32 + 8 bytes, which 32-bit
  // arithmetic would mistake for 8.
  const struct {
    const char* file;
    U64 offset;
    U32 word;
    const char* reason;
  } cases[] = {{"conquer1", 0, 0, "bad magic"},        {"conquer0", 12, 9, "bad fenix"},
               {"conquer0", 16, 3, "bad minSeq"},      {"conquer0", 36, 2, "bad active table"},
               {"conquer0", 40, 4, "bad corralStart"}, {"conquer0", 48, 1, "bad corralStart"},
               {"conquer1", 60, 1, "bad size"},        {"conquer0", 60, 0x15555556, "bad size"},
               {"conquer0", 64, ~0u, "bad count"},     {"conquer0", 80, 1, "bad sequence"},
               {"conquer0", 84, ~0u, "bad sequence"},  {"conquer0", 88, 1u << 31, "bad slot"}};
  writer.start();
  for (const auto& damage : cases) {
    // Two fresh records follow each restart, so the patched sequence and slot words belong to a
    // record in use.
    queue.notify(0);
    queue.notify(1);
    patchWord(root.pathOf(damage.file), damage.offset, damage.word);
    EXPECT_FALSE(queue.validate(kId, kSlots, reason));
    EXPECT_THAT(reason, testing::HasSubstr(damage.reason));
    EXPECT_TRUE(writer.start()) << damage.reason;
    EXPECT_TRUE(queue.validate(kId, kSlots, reason)) << reason;
  }
  // Valid slots are 0 to 2999, so this one is the first beyond the range.
  queue.notify(kSlots);
  EXPECT_FALSE(queue.validate(kId, kSlots, reason));
}

TEST_F(ConquerWriterTest, APublishedTableThatWentWithoutItsQueueNeedsANewIdentity) {
  writer.start();
  SharedMem::FenixFile(handler(), root).write(kId);
  queue.detach();
  queue.deleteKickSocket();

  // Neither kind of writer records its change. The local one leaves the shared conquer0 in place,
  // while the one without a queue removes it.
  for (const bool local : {true, false}) {
    QueueWriter silent(root, local, /*conquer=*/local);
    EXPECT_FALSE(silent.start());
    silent.queue.notify(1);
    EXPECT_TRUE(silent.queue.records().empty());
    EXPECT_TRUE(silent.queue.validate(kId, kSlots, reason));
    EXPECT_EQ(root.hasFile("conquer0"), local);
    EXPECT_EQ(root.hasFile("pelko"), !local);
  }
  EXPECT_TRUE(writer.start());
  // Attaching again under the old identity still reports the loss; the queue is checked again only
  // under the next one.
  EXPECT_TRUE(queue.attach(kId));
  queue.attach(SharedMem::nextFenixId(kId));
  EXPECT_TRUE(queue.validate(SharedMem::nextFenixId(kId), kSlots, reason)) << reason;
}

}  // namespace
}  // namespace Pelko
