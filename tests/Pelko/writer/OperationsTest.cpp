/*
 * Tests a running writer against a model, against the exact bytes of its files, and against misuse
 * and lack of space. The random run applies each change to the table and to the model, then
 * compares results, contents and iteration order. Other tests reach into the mapped files with
 * peek and poke to observe or break a single word. Direct writes come in pairs: directWrite() or
 * directUpdate() hands out the value in place, and directCommit() ends the change.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <optional>
#include <random>
#include <vector>

#include "Pelko/writer/WriterFixture.h"
#include "base/File.h"
#include "platform/Pelko/TableFullException.h"
#include "support/Loop.h"

namespace WriterTest {
namespace {

std::vector<U32> wordsOf(const std::string& file, off_t offset, int count) {
  std::vector<U32> words;
  for (int i = 0; i < count; ++i) words.push_back(peek(file, offset + 4 * i));
  return words;
}

/// For a scope, no file can get longer.
class FullFileSystem {
 public:
  // Growing a file past the limit raises SIGXFSZ, which would end the process by default. With the
  // signal ignored, the system call fails instead and the writer has to deal with the error.
  FullFileSystem() {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // The hard limit stays as it was, because an unprivileged process could not raise it again in
    // the destructor.
    const rlimit none = {1, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullFileSystem() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_;
};

/// Random operations on a table and on a model of it.
class ModelRun {
 public:
  explicit ModelRun(Writer& writer) : writer_(writer) {}

  // Drifts towards the size: while filling, six throws in ten write and one removes, and while
  // draining the roles are swapped. It stops when the model has exactly this size, so a target
  // that is already met only runs pending work and checks.
  void runUntilSize(std::size_t size) {
    const bool filling = model_.size() < size;
    for (int step = 0; model_.size() != size && !testing::Test::HasFailure(); ++step) {
      const U32 dice = random_() % 10;
      if (dice < 6) filling ? write(anyKey()) : remove(presentKey());
      if (dice == 6) filling ? remove(anyKey()) : write(presentKey());
      if (dice == 7) update(presentKey());
      if (dice == 8) lookup(anyKey());
      if (dice == 9) stepIteration();
      if (step % 50 == 0) runPending();
      if (step % 1000 == 0) check();
    }
    runPending();
    check();
  }

 private:
  // Each hash is shared by three keys.
  U64 anyKey() { return random_() % 4000 | random_() % 3 << 32; }
  // Takes the first present key at or after a random one and wraps round to the first of all. An
  // empty model gives 0, so callers must cope with an absent key.
  U64 presentKey() {
    const auto at = model_.lower_bound(anyKey());
    return at != model_.end() ? at->first : model_.empty() ? 0 : model_.begin()->first;
  }

  void write(U64 key) {
    const Sample value(key, model_[key] = ++version_);
    // One write in three goes through the direct pair. The others check that the bytes returned by
    // write() deserialize to the value just written.
    if (version_ % 3 == 0) {
      *writer_.directWrite(key) = value;
      return writer_.directCommit();
    }
    Sample stored(0);
    stored.deserialize(writer_.write(value, true), value.serializeLen());
    EXPECT_EQ(stored, value);
  }

  void update(U64 key) {
    Sample* const value = writer_.directUpdate(key);
    ASSERT_EQ(value != nullptr, model_.contains(key));
    // A null result opens no direct change, so there is nothing to commit.
    if (!value) return;
    // A lookup between directUpdate() and directCommit() must not disturb the value that is being
    // edited.
    lookup(presentKey());
    EXPECT_EQ(*value, Sample(key, model_[key]));
    *value = Sample(key, model_[key] = ++version_);
    writer_.directCommit();
  }

  // The removed value is handed back through the argument; for an absent key the argument must
  // still equal Sample(0).
  void remove(U64 key) {
    Sample value(0);
    const auto expected = model_.extract(key);
    EXPECT_EQ(writer_.remove(key, value), !expected.empty());
    EXPECT_EQ(value, expected ? Sample(key, expected.mapped()) : Sample(0));
  }

  void lookup(U64 key) {
    bool found;
    const Sample& value = writer_.lookup(key, found, nullptr);
    EXPECT_EQ(found, model_.contains(key));
    EXPECT_EQ(value, found ? Sample(key, model_[key]) : Sample(0));
  }

  // One iteration goes on through all changes, with whatever its hint has become.
  void stepIteration() {
    // Seven calls in eight end here, which limits the cost of the full scan of the model below.
    if (random_() % 8 != 0) return;
    std::optional<U64> expected;
    for (const auto& entry : model_) {
      const auto place = placeOf(entry.first);
      // The expected successor has the least place above that of the cursor. The cursor's own key
      // may have been removed meanwhile, since only its place counts.
      if (place > placeOf(cursor_) && (!expected || place < placeOf(*expected))) {
        expected = entry.first;
      }
    }
    Sample value(0);
    ASSERT_EQ(writer_.next(cursor_, value, hint_), expected.has_value());
    // At the end the cursor returns to 0 and the next step starts a new round. Key 0 itself is
    // then passed over, as only strictly later places qualify.
    cursor_ = expected.value_or(0);
    EXPECT_EQ(value.key(), cursor_);
  }

  void check() {
    EXPECT_TRUE(writer_.validate());
    EXPECT_EQ(writer_.members(), model_.size());
    EXPECT_EQ(contentsOf(writer_), model_);
  }

  Writer& writer_;
  Model model_;
  std::mt19937_64 random_{1};
  U64 version_ = 0;
  U64 cursor_ = 0;
  Pelko::IterHint hint_;
};

TEST(Writer, MatchesAModelThroughEveryGrowthAndShrink) {
  for (const bool local : {false, true}) {
    auto md = descriptor();
    md.local = md.heap = md.heapCheck = local;
    const auto writer = startWriter(md);
    ModelRun run(*writer);
    // Each drain follows a fill, and the last target, 0, leaves an empty table for the checks of
    // the smallest capacity.
    for (const std::size_t size : {1500, 20, 600, 0}) run.runUntilSize(size);

    const auto counters = writer->writerCounters();
    EXPECT_GT(counters.slotShrinks, 2u);
    EXPECT_GT(counters.bucketShrinks, 8u);
    EXPECT_EQ(writer->capacity(), writer->minSize());
    EXPECT_THAT(counters.slabMappedSizes, testing::Each(testing::Le(3 * Mem::pageSize_)));
  }
}

TEST(Writer, FilesHaveTheirBytes) {
  if (Mem::pageSize_ != 4096) GTEST_SKIP() << "the counts here are those of 4096-byte pages";
  using Words = std::vector<U32>;
  constexpr U32 kNone = 0xFFFFFFFF;
  const auto writer = startWriter();
  const U32 id = writer->fenixId();
  writeKeys(*writer, 1, 3);
  // Writing key 2 a second time moves it to slab entry 2 and frees entry 1, which the words
  // checked below depend on.
  writer->write(Sample(2), true);

  const std::string slots = *Dravo::readFile(pathOf("slots"));
  // The slots begin at byte 216 and take 24 bytes each: 216 + 24 * 128 = 3288.
  EXPECT_EQ(slots.size(), 3288u);
  EXPECT_EQ(slots.substr(0, 8), "PELKOSLT");
  EXPECT_STREQ(&slots[20], "Test::Sample");
  EXPECT_STREQ(&slots[84], "Class");
  EXPECT_EQ(wordsOf("slots", 8, 3), (Words{12, id, 1}));
  // The checksum adds the hashes of both 64-byte names and of the four words at 148 to 160, and
  // stands right after them at 164.
  U32 checksum = Dravo::Util::hash(&slots[20], 64) + Dravo::Util::hash(&slots[84], 64);
  for (int at = 148; at < 164; at += 4) checksum += Dravo::Util::hash(&slots[at], 4);
  EXPECT_EQ(wordsOf("slots", 148, 11), (Words{640, 24, 1000, 3, checksum, 2, 2, 128, 0, 0, 128}));
  // The lookaside record, slots 0 and 1, and the last free slot.
  EXPECT_EQ(wordsOf("slots", 192, 5), (Words{0, kNone, 0, 0x40000000, 2 << 5}));
  EXPECT_EQ(wordsOf("slots", slotAt(0), 5), (Words{8, 0x80000005, 5, 0x80000000, 0}));
  // The state word is 9 where slot 0 has 5: it rises by 4 with the rewrite, and bit 0 marks the
  // slot as occupied. The last word is the entry index shifted left by 5.
  EXPECT_EQ(wordsOf("slots", slotAt(1), 5), (Words{8, 0x80000006, 9, 0x40000000, 2 << 5}));
  EXPECT_EQ(wordsOf("slots", slotAt(127), 5), (Words{4, kNone, 0, 0, kNone}));

  const std::string slab = *Dravo::readFile(pathOf("slab0"));
  // A 40-byte header and 144 entries of 28 bytes make 4072 bytes, the most that fits in a page of
  // 4096.
  EXPECT_EQ(slab.size(), 40u + 144 * 28);
  EXPECT_EQ(slab.substr(0, 8), "PLINTSLB");
  EXPECT_EQ(wordsOf("slab0", 8, 8),
            (Words{1, id, 0, 144, 2, 28, Dravo::Util::hash(&slab[28], 4), 1}));
  // The free list starts at entry 1, which was given up by the rewrite, and skips the occupied
  // entry 2 to go on at 3. The top bit marks an entry as free.
  EXPECT_EQ(peek("slab0", entryAt(1)), 0x80000003);
  EXPECT_EQ(wordsOf("slab0", entryAt(2), 4), (Words{16, 1, 2, 0}));
  EXPECT_EQ(peek("slab0", entryAt(143)), kNone);
}

TEST(Writer, DoublesUpToItsSizeThenGrowsByTenthsAndGivesThePagesBack) {
  const auto writer = startWriter(descriptor(3000));
  writeKeys(*writer, 0, 2049);
  // Entry 2049 no longer fits in 2048 slots, and the next doubling, to 4096, is cut to the
  // requested 3000.
  EXPECT_EQ(writer->capacity(), 3000u);
  writeKeys(*writer, 2049, 3301);
  // Past 3000 each step adds a tenth: 3000 becomes 3300, and entry 3301 makes it 3630.
  EXPECT_EQ(writer->capacity(), 3630u);

  const auto statusOf = [](const char* file) {
    struct stat status = {};
    ::stat(pathOf(file).c_str(), &status);
    return status;
  };
  const auto full = statusOf("slab0");
  removeKeys(*writer, 0, 3301);
  runPending();
  // Both files keep their length, while st_blocks shows that the pages behind them were released.
  // The full slab is the measure for both files.
  EXPECT_EQ(statusOf("slab0").st_size, full.st_size);
  EXPECT_EQ(statusOf("slots").st_size, slotAt(3630));
  for (const char* file : {"slab0", "slots"})
    EXPECT_LT(statusOf(file).st_blocks, full.st_blocks / 4);
}

TEST(Writer, AShrinkWaitsForADirectWrite) {
  const auto writer = startWriter();
  const U32 least = writer->minSize();
  writeKeys(*writer, 0, 4 * least);
  // The first shrink leaves a corral, which holds up the second until the loop turns.
  removeKeys(*writer, 0, 4 * least - 8);
  ASSERT_EQ(writer->capacity(), 2 * least);

  // The open direct write holds the shrink back even though the loop turns. directCommit() then
  // carries it out itself, without another turn.
  writer->directWrite(9999);
  runPending();
  EXPECT_EQ(writer->capacity(), 2 * least);
  writer->directCommit();
  EXPECT_EQ(writer->capacity(), least);
  EXPECT_TRUE(writer->validate());
}

TEST(Writer, AMovedSlotTurnsBackTheReadersThatStandOnIt) {
  const auto writer = startWriter();
  const U32 least = writer->minSize();
  // The slot just beyond the new end shares a page with it, so it can still be seen.
  writeKeys(*writer, 0, least + 1);
  const U32 version = peek("slots", slotAt(least));
  // With a least size of 128, 129 keys need 256 slots; removing 66 leaves 63, and the table
  // halves. Key 128 has to leave the slot beyond the new end.
  removeKeys(*writer, 0, least / 2 + 2);
  ASSERT_EQ(writer->capacity(), least);
  // A reader that noted the old version sees a higher one, and the cleared occupied bit tells it
  // that the slot holds nothing.
  EXPECT_GT(peek("slots", slotAt(least)), version);
  EXPECT_EQ(peek("slots", slotAt(least) + 8) & 1, 0u);
}

TEST(Writer, AHintIsNotTakenForAnotherKeyInTheSameState) {
  const auto writer = startWriter();
  for (const U64 key : {0, 8, 4}) writer->write(Sample(key), true);
  // As after a shrink and a regrowth: slot 1 has the state of slot 0, but holds key 8.
  Pelko::IterHint hint{peek("slots", slotAt(0) + 8), 1, 0};
  Sample value(0);
  // Had the hint been believed, the step would have set out from slot 1 and returned the key after
  // 8.
  ASSERT_TRUE(writer->next(0, value, hint));
  EXPECT_EQ(value.key(), 8u);
}

TEST(Writer, ASearchingStepRefusesAnEarlyEndOfTable) {
  const auto writer = startWriter();
  writeKeys(*writer, 0, 2);
  // The second word of a slot is its link. All ones means the end of the table, yet key 1 still
  // follows key 0.
  poke("slots", slotAt(0) + 4, 0xFFFFFFFF);
  Sample value(0);
  Pelko::IterHint none;
  EXPECT_THAT([&] { writer->next(0, value, none); },
              ThrowsMessage<Dravo::CorruptionDetectedException>(
                  HasSubstr("next() thinks we've reached the end of the table")));
}

TEST(Writer, IterationDoesNotStartOverAfterTheLastBucket) {
  const auto writer = startWriter();
  writeKeys(*writer, 0, 2);
  // Bucket records start at byte 32, take 8 bytes and keep their link in the second word. Linking
  // bucket 7, the last, to bucket 0 would make the walk go round.
  poke("buckets", 32 + 8 * 7 + 4, Pelko::SlotLink::toBucket(0));
  Sample value(0);
  Pelko::IterHint none;
  EXPECT_THAT([&] { writer->next(1, value, none); },
              ThrowsMessage<Dravo::CorruptionDetectedException>(
                  HasSubstr("has bucket: 7 with next bucket: 0")));
}

TEST(Writer, AnAnchorFollowsTheMappingAndNoticesAChange) {
  const auto writer = startWriter(descriptor(100000));
  writer->write(Sample(1, 7), true);
  bool found;
  std::vector<char> buffer(Sample::kMaxSerializedSize);
  // The lookup sets the anchor and also copies the serialized value into the buffer.
  EXPECT_EQ(writer->lookup(1, found, buffer.data()), Sample(1, 7));
  EXPECT_EQ(PlainOps::storedKey(buffer.data()), 1u);

  writeKeys(*writer, 2, 3000);
  // The table has grown to thousands of entries since the lookup, but key 1 is unchanged, so its
  // anchor must still hold.
  writer->validateVersionAnchor();
  // Even an equal value counts as a change, because the anchor compares versions and not contents.
  writer->write(Sample(1, 7), true);
  EXPECT_THROW(writer->validateVersionAnchor(), Mem::VersionMismatchException);
  // A lookup that finds nothing leaves no anchor, so validating is now misuse and not a mismatch.
  writer->lookup(0, found, nullptr);
  EXPECT_THROW(writer->validateVersionAnchor(), Dravo::AssertException);
}

TEST(Writer, RefusesMisuseAndChangesNothing) {
  const auto writer = startWriter();
  const auto asserts = [](const char* text) {
    return ThrowsMessage<Dravo::AssertException>(HasSubstr(text));
  };
  writer->write(Sample(1), false);
  // With false as its second argument, write() accepts new keys but refuses to replace an existing
  // one.
  EXPECT_THROW(writer->write(Sample(1, 1), false), Dravo::UnimplementedException);
  EXPECT_EQ(writer->directUpdate(2), nullptr);
  EXPECT_THAT([&] { writer->directCommit(); }, asserts("not in direct mode!"));

  Sample* const pending = writer->directWrite(2);
  *pending = Sample(2, 5);
  Sample other(3);
  EXPECT_THAT([&] { writer->write(other, true); },
              asserts("write() unbalanced directSlot:1 containing value:Sample(2, 5) when writing "
                      "value:Sample(3, 0) - Make sure the DirectIs/Commit are properly paired!"));
  EXPECT_THAT([&] { writer->remove(1, other); }, asserts("when removing key:1"));
  EXPECT_THAT([&] { writer->directWrite(1); }, asserts("directWrite() unbalanced"));
  EXPECT_THAT([&] { writer->directUpdate(1); }, asserts("directUpdate() unbalanced"));
  EXPECT_THAT([&] { writer->detach(); }, asserts("detach() unbalanced"));
  // The swap puts key 3 where key 2 was promised, which the commit must notice. Swapping back
  // makes the same commit valid.
  std::swap(*pending, other);
  EXPECT_THAT([&] { writer->directCommit(); }, asserts("has become:Sample(3, 0)"));
  std::swap(*pending, other);
  writer->directCommit();

  *writer->directUpdate(1) = Sample(1, 9);
  // Unlike the open directWrite() above, an open directUpdate() does not stop detach(). The
  // uncommitted 9 is dropped, and key 1 comes back with 0.
  writer->detach();
  writer->initialize();
  EXPECT_EQ(contentsOf(*writer), (Model{{1, 0}, {2, 5}}));
}

TEST(Writer, AFullTableRefusesOnlyNewKeys) {
  auto md = descriptor(100);
  md.fixed = true;
  const auto writer = startWriter(md);
  writeKeys(*writer, 0, 100);
  EXPECT_THAT([&] { writeKeys(*writer, 100, 101); },
              ThrowsMessage<Pelko::TableFullException>(HasSubstr("(occupancy:100 tableSize:100)")));
  EXPECT_THROW(writer->directWrite(100), Pelko::TableFullException);
  // Rewriting present keys needs no new slot, so it succeeds in a full table; a new key fits once
  // one has been removed.
  writeKeys(*writer, 0, 100);
  removeKeys(*writer, 0, 1);
  writeKeys(*writer, 100, 101);
  EXPECT_TRUE(writer->validate());
}

TEST(Writer, AFullFileSystemLosesNothing) {
  if (Mem::pageSize_ != 4096) GTEST_SKIP() << "the counts here are those of 4096-byte pages";
  // Each count is the point where the next new key needs more room in one of the files. When the
  // buckets cannot grow, the exception still arrives, but the key has been stored.
  const struct {
    U32 entries;
    const char* failure;
    bool stored;
  } cases[] = {
      {0, "SlabWriter-0-28::attach() cannot attach", false},
      {8, "BucketWriter::resize()", true},
      {128, "SlotWriter::resize() failed", false},
      {144, "SlabWriter-0-28::resize() failed", false},
  };
  for (const auto& test : cases) {
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(test.failure);
      const auto writer = startWriter();
      writeKeys(*writer, 0, test.entries);
      std::string failure;
      try {
        const FullFileSystem full;
        direct ? (writer->directWrite(500), writer->directCommit()) : writeKeys(*writer, 500, 501);
      } catch (const Dravo::Exception& error) {
        failure = error.what();
      }
      EXPECT_THAT(failure, HasSubstr(test.failure));
      EXPECT_TRUE(writer->validate());
      EXPECT_EQ(contentsOf(*writer).size(), test.entries + test.stored);
      // A refused write must not advance the sequence either: 128 entries and a failure give 128,
      // while 8 entries and the stored key give 9.
      EXPECT_EQ(writer->sequence(), test.entries + test.stored);
      {
        // Removing must work without any file growing; an exception here would end the test.
        const FullFileSystem full;
        removeKeys(*writer, 0, test.entries);
      }
      // With the limit lifted, the growth that failed has to succeed. The range includes key 500,
      // which one case has already stored.
      writeKeys(*writer, 400, 700);
      EXPECT_TRUE(writer->validate());
      // A starting writer takes over the files that it finds, so they must go before the next
      // round.
      writer->cleanup();
    }
  }
}

}  // namespace
}  // namespace WriterTest
