// What a reader makes of files that the writer would never have written.

#include <unistd.h>

#include <functional>
#include <random>

#include <gmock/gmock.h>

#include "support/Churn.h"
#include "support/Files.h"
#include "support/Loop.h"

namespace {

using Pelko::MapDescriptor;
using Pelko::PelkoType;
using Pelko::SlotLink;
using Test::Sample;
using Test::SampleMap;
using Slot = Pelko::SlotTable::Slot;

/// Keys 0 to 5, in the slots and the entries of "slab0" of those numbers, and in eight buckets.
class SmallTable {
 public:
  static constexpr U64 kKeys = 6;
  static constexpr U32 kEntrySize = 28;

  explicit SmallTable(const std::string& name)
      : reader(name), root_(Dravo::Platform::getDebugHandler("Test"), name, false) {
    // The writer ends with this constructor and leaves its files behind, so nothing undoes the
    // damage that a test does to them later.
    SampleMap writer(name);
    writer.init(MapDescriptor(PelkoType::writer, 128));
    for (U64 key = 0; key < kKeys; ++key) writer.safeWrite(Sample(key));
  }

  void poke(const char* file, U64 offset, U32 word) const {
    patchWord(root_.pathOf(file), offset, word);
  }
  void pokeSlot(U32 slot, U64 field, U32 word) const {
    // Slot n begins where a file of n slots ends, so the function for the file size also gives the
    // slot's offset. Buckets are found in the same way.
    poke("slots", Pelko::SlotTable::fileSize(slot) + field, word);
  }
  void linkSlot(U32 slot, U32 ref) const { pokeSlot(slot, offsetof(SlotLink, ref), ref); }
  void linkBucket(U32 bucket, U32 ref) const {
    poke("buckets", Pelko::BucketTable::fileSizeFor(bucket) + offsetof(SlotLink, ref), ref);
  }
  void cut(const char* file, U64 size) const {
    ASSERT_EQ(::truncate(root_.pathOf(file).c_str(), size), 0);
  }
  std::string report() const { return root_.readFile("corruption-detected", 4096); }

  /// Iterates and looks up every key. Whatever the files hold, that ends and makes sense.
  void readAll() {
    reader.init(MapDescriptor(PelkoType::reader));
    U32 entries = 0;
    // The writer was given room for 128 entries, so a longer iteration must be going in circles.
    for (SampleMap::IteratorConst entry(&reader); entry; ++entry) ASSERT_LE(++entries, 128u);
    for (U64 key = 0; key < kKeys; ++key) {
      // Starts as true, so that a lookup which failed to set it for a missing key would be caught
      // by the checks below.
      bool found = true;
      const Sample& value = reader.safeLookup(key, found);
      // A missing key comes with a value whose key is 0, and a found one with its own key. Entries
      // of other keys are never passed off as the one asked for.
      ASSERT_EQ(value.key(), found ? key : 0);
      // A lookup that makes the reader detach must not claim to have found anything.
      ASSERT_TRUE(!found || reader.mountStatus() == 1);
    }
  }

  SampleMap reader;

 private:
  const Pelko::RootPath root_;
};

TEST(DamageTest, DetachesTheReaderAndIsReportedWithItsReason) {
  using T = const SmallTable&;
  // Each damage must show up in the report under its own reason. Linking slot 0 to itself makes a
  // cycle, 5000 lies outside the table, and 100 lies inside it but was never filled. With entries
  // of 28 bytes a payload may take 20, so 21 is the smallest size that must be refused.
  const struct {
    std::function<void(T)> damage;
    const char* reason;
  } cases[] = {
      {[](T t) { t.poke("slots", 0, 0); }, "bad magic"},
      {[](T t) { t.cut("slots", 300); }, "bad shmem size"},
      {[](T t) { t.linkSlot(0, 0); }, "hash chain cycle detected"},
      {[](T t) { t.linkSlot(0, 5000); }, "out-of-range index:5000"},
      {[](T t) { t.linkSlot(0, 100); }, "slot:100 not marked as occupied"},
      {[](T t) { t.linkSlot(1, SlotLink::toBucket(3)); }, "has bucket: 0 with next bucket: 3"},
      // A list that wraps around would make an iteration endless.
      {[](T t) { t.linkBucket(7, SlotLink::toBucket(0)); }, "first() corrupt key detected"},
      {[](T t) { t.pokeSlot(0, offsetof(Slot, offset), 9); }, "SlabReader-9-?::attach() no shared"},
      {[](T t) { t.pokeSlot(0, offsetof(Slot, offset), 1 << 30); }, "beyond farthest possible"},
      {[](T t) { t.poke("slab0", 12, 7); }, "SlabReader-0-28::validate() failed"},
      {[](T t) { t.poke("slab0", 20, 0x7000000); }, "bad shmem size"},
      {[](T t) { t.poke("slab0", 40, 0x80000001); }, "unoccupied entry at index: 0"},
      {[](T t) { t.poke("slab0", 40, 21); }, "payloadSize:21, but max payloadSize:20"},
      {[](T t) { t.poke("slab0", 40, 4); }, "Corrupted serialized value"},
      {[](T t) { t.poke("slab0", 48, 999); }, "corrupt key detected"},
  };
  int number = 0;
  for (const auto& [damage, reason] : cases) {
    SCOPED_TRACE(reason);
    // Each case has a table of its own, so neither the damage nor the report of one can reach the
    // next.
    SmallTable table("t" + std::to_string(++number));
    damage(table);
    table.readAll();
    EXPECT_EQ(table.reader.mountStatus(), 0);
    EXPECT_THAT(table.report(), testing::HasSubstr(reason));
  }
}

TEST(DamageTest, PayloadIsBoundedByTheReadersBufferAndByTheEntrySizeThatWasValidated) {
  SmallTable forged("forged");
  const U32 hugeEntry = 4000;
  forged.poke("slab0", 20, 1);
  forged.poke("slab0", 24, 1);
  forged.poke("slab0", 28, hugeEntry);
  // The hash matches the forged entry size, so the slab passes validation. An entry of 4000 bytes
  // would admit a payload of 3000, and the reader's own buffer of 640 is the limit left to stop
  // it.
  forged.poke("slab0", 32, Dravo::Util::hash(&hugeEntry, sizeof hugeEntry));
  forged.poke("slab0", 36, Plint::kNoEntry);
  forged.poke("slab0", 40, 3000);
  forged.readAll();
  EXPECT_THAT(forged.report(), testing::HasSubstr("payloadSize:3000, but max payloadSize:640"));

  SmallTable changed("changed");
  // This pass validates the slab while its entries still have 28 bytes. The size forged afterwards
  // must not widen the limit, which stays at 20.
  changed.readAll();
  changed.poke("slab0", 28, hugeEntry);
  changed.poke("slab0", 40, 3000);
  changed.readAll();
  EXPECT_THAT(changed.report(), testing::HasSubstr("payloadSize:3000, but max payloadSize:20"));
}

TEST(DamageTest, MapTriesAgainAMinuteLater) {
  DrivenClock clock;
  SmallTable table("table");
  runPending();
  table.linkSlot(0, 5000);
  table.readAll();
  // The chain is whole again, but the reader does not notice by itself. It is still unmounted
  // after 59 seconds, and mounted once the timer has fired, at 61.
  table.linkSlot(0, 1);
  clock.advance(59);
  EXPECT_EQ(table.reader.mountStatus(), 0);
  clock.advance(2);
  table.readAll();
  EXPECT_EQ(table.reader.mountStatus(), 1);
}

TEST(DamageTest, RandomWordsNeitherCrashNorHangAReader) {
  const std::pair<const char*, U32> files[] = {
      {"buckets", Pelko::BucketTable::fileSizeFor(8)},
      {"slots", Pelko::SlotTable::fileSize(SmallTable::kKeys)},
      {"slab0", Plint::Slab::fileSize(SmallTable::kKeys, SmallTable::kEntrySize)}};
  // A fixed seed makes a failing round repeatable.
  std::mt19937 random(1);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    SmallTable table("t" + std::to_string(round));
    // In odd rounds the damage meets a reader that has already mounted the files, in even rounds
    // one that has yet to do so.
    if (round % 2) table.readAll();
    for (int i = 0; i < 4; ++i) {
      const auto [file, size] = files[random() % std::size(files)];
      const U32 small = random() % 9;
      // Purely random words would mostly be far out of range. Small numbers can pass for real
      // indexes, toBucket() makes a believable end of a chain, and the complement gives values at
      // the top of the range, such as 0xFFFFFFFF for 0.
      const U32 words[] = {small, SlotLink::toBucket(small), ~small, static_cast<U32>(random())};
      // Picks a whole aligned word inside the file: a size of 30 would give 7 words, at offsets 0
      // to 24.
      table.poke(file, random() % (size / 4) * 4, words[random() % std::size(words)]);
    }
    // The reader may detach or carry on; what counts is that the checks in readAll() hold and that
    // it returns.
    table.readAll();
  }
}

}  // namespace
