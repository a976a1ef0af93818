/*
 * Tests what a starting writer does with files that are already there: take them over, reformat
 * them under the next identity, or refuse. Most tests leave a table behind, let its writer go,
 * change something in the files and start again. The identity tells the outcomes apart, since it
 * survives a takeover and moves on by one with a reformat. Traces give the reason for a reformat.
 */
#include <sys/mman.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <random>

#include "Pelko/writer/WriterFixture.h"
#include "base/File.h"
#include "support/ChildProcess.h"
#include "support/Loop.h"
#include "support/TraceCapture.h"

namespace WriterTest {
namespace {

using SharedMem::FenixId;
using SharedMem::nextFenixId;

// Keys 0 and 2^32 share a hash and lead the iteration, in slots and entries 0 and 1. Keys 1 to 3
// follow them. The queue has one record for each.
FenixId leaveSmallTable() {
  // The cleanup before initialize() keeps leftovers of an earlier case from being taken over. The
  // writer goes away on return, which frees the files for the next one.
  const auto writer = newWriter();
  writer->cleanup();
  writer->initialize();
  for (const U64 key : {U64{0}, U64{1} << 32, U64{1}, U64{2}, U64{3}}) {
    writer->write(Sample(key), true);
  }
  return writer->fenixId();
}

void expectReformatted(Pelko::BackEnd& writer, FenixId before) {
  EXPECT_EQ(writer.fenixId(), nextFenixId(before));
  EXPECT_EQ(writer.members(), 0u);
  EXPECT_TRUE(writer.validate());
}

TEST(WriterStart, ANewProcessTakesOverTheEntriesAndTheIdentity) {
  Model model;
  for (U64 key = 0; key < 500; ++key) model[key] = key + 1;
  ChildProcess child([&] {
    const auto writer = startWriter();
    for (const auto& entry : model) writer->write(Sample(entry.first, entry.second), true);
  });
  const pid_t pid = child.pid();
  // The child must be gone before the parent starts, because a second writer on the same files is
  // refused.
  ASSERT_EQ(child.wait(), 0);
  ASSERT_TRUE(Dravo::writeFile(pathOf("corruption-detected"), "old"));

  const auto writer = startWriter();
  // The identity still carries the low 16 bits of the child's pid, which shows that the table was
  // kept and not formatted anew.
  EXPECT_EQ(SharedMem::fenixPid(writer->fenixId()), static_cast<U16>(pid));
  EXPECT_EQ(contentsOf(*writer), model);
  EXPECT_EQ(writer->sequence(), model.size());
  // The start also clears the old corruption report.
  EXPECT_FALSE(Dravo::readFile(pathOf("corruption-detected")));
}

TEST(WriterStart, AWriterThatReturnsKeepsTheTableOfItsSuccessor) {
  const auto writer = startWriter();
  writer->detach();
  leaveSmallTable();
  // The files were replaced while this writer was detached. It must accept the five entries there
  // and not insist on its own earlier table.
  writer->initialize();
  EXPECT_EQ(writer->members(), 5u);
}

TEST(WriterStart, AWriterKilledAtAnyMomentLeavesAStepOfItsWorkOrAnEmptyTable) {
  // Step n writes a key during the first half of each round, and removes one during the second.
  constexpr U64 kKeys = 300;
  const auto modelAfter = [](U64 steps) {
    Model model;
    for (U64 n = 0; n < steps; ++n) {
      // Step 299 writes key 299, step 300 removes key 0, and step 600 writes key 0 again with the
      // value 600.
      n / kKeys % 2 ? void(model.erase(n % kKeys)) : void(model[n % kKeys] = n);
    }
    return model;
  };
  // A shared mapping lets the parent read the child's progress, also after the child has been
  // killed.
  auto& done = *new (::mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
                   std::atomic<U64>;

  for (int round = 0; round < 12; ++round) {
    newWriter()->cleanup();
    // This temporary writer formats the table and is gone at the end of the statement, so the
    // child can take over the same identity.
    const FenixId id = startWriter()->fenixId();
    done = 0;
    ChildProcess child([&] {
      const auto writer = startWriter();
      Sample removed(0);
      // The counter moves after the operation has returned, so it counts finished steps.
      for (U64 n = 0;; done = ++n) {
        n / kKeys % 2 ? void(writer->remove(n % kKeys, removed))
                      : void(writer->write(Sample(n % kKeys, n), true));
      }
    });
    ASSERT_TRUE(waitUntil([&] { return done > 0; }));
    child.kill();

    const auto writer = startWriter();
    if (writer->fenixId() != id) {
      expectReformatted(*writer, id);
    } else {
      // The kill may fall between the end of an operation and the update of the counter, so the
      // table may be one step ahead of it.
      EXPECT_THAT(contentsOf(*writer), testing::AnyOf(modelAfter(done), modelAfter(done + 1)));
    }
  }
}

TEST(WriterStart, DamageGivesItsReasonAndAnEmptyTable) {
  // Returns the damage as a function, because it must be done later, to a table laid out afresh
  // for its case.
  const auto word = [](const char* file, off_t offset, U32 value) -> std::function<void()> {
    return [=] { poke(file, offset, value); };
  };
  const auto cut = [](const char* file, off_t size) -> std::function<void()> {
    return [=] { std::filesystem::resize_file(pathOf(file), size); };
  };
  // Each damage is paired with a part of the reason that the start must trace. Slots and entries 0
  // to 4 are in use and the free lists begin at 5. Linking slot 6 back to 5 therefore makes a
  // duplicate, and starting the free slots at 6 loses one from the count. Clearing the first word
  // of the magic leaves the bytes OSLT, which read as 544c534f00000000.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {word("slots", 0, 0), "Header::validate() bad magic: 544c534f00000000"},
      {word("slots", 8, 11), "bad version: 11"},
      {word("slots", 16, 2), "bad platform"},
      {word("slots", 156, 7), "checksum fail"},
      {word("slots", 168, 1 << 20), "bad occupiedSlots: 1048576"},
      {word("slots", 168, 0), "walkedSlots:1 is greater than header->occupiedSlots:0"},
      {word("slots", 168, 6), "mismatch header->occupiedSlots:6 count:5"},
      {word("slots", 172, 1 << 20), "bad freeSlots: 1048576"},
      {word("slots", 172, 6), "bad slotCount:"},
      {word("slots", 172, 4), "corrupted free slot not marked as empty: 4"},
      {word("slots", 176, 1), "bad mostSlots:1"},
      // 216 + 24 * 2^29 is 216 in 32 bits.
      {[] { poke("slots", 176, 1 << 29), poke("slots", 188, 1 << 29); }, "bad shmem size:"},
      {cut("slots", 1000), "bad shmem size:1000"},
      {word("slots", slotAt(6) + 4, 5), "duplicate freeSlot detected: 5"},
      {word("slots", slotAt(6) + 4, 1 << 20), "out of bound index: 1048576"},
      {word("slots", slotAt(0) + 4, 0), "hash chain cycle detected"},
      {word("slots", slotAt(0) + 4, 1 << 20), "out-of-range index: 1048576"},
      {word("slots", slotAt(1) + 4, 0x80000002), "has bucket: 0 with next bucket: 2"},
      {word("slots", slotAt(0) + 8, 4), "slot: 0 from bucket: 0 not marked as occupied"},
      {word("slots", slotAt(0) + 8, 7), "stuck LOOKASIDE bit: 0x7"},
      {word("slots", slotAt(0) + 12, 0xab), "slot: 0 slot.rhash:ab rhash:0"},
      {word("slots", slotAt(0) + 16, 9 << 5), "index: 9 is marked unoccupied"},
      {word("slots", slotAt(0) + 16, 1 << 30), "is beyond farthest possible index"},
      {word("slab0", 28, 29), "corrupted slab: SlabWriter-0-28"},
      {cut("slab0", 39), "bad header file size: 39 wanted: 40"},
      {word("slab0", 24, 4), "found 5 occupied entries, but header's numOccupied: 4"},
      {word("slab0", 36, 2), "occupied entry with index: 2 on free-list"},
      {word("slab0", 36, 6), "entries on free-list and 5 occupied entries"},
      {word("slab0", entryAt(6), 0x80000005), "a cycle in the free-list"},
      {word("slab0", entryAt(0), 21), "payloadSize:21, but max payloadSize:20"},
      {word("slab0", entryAt(0), 12), "Corrupted serialized value detected"},
      {word("slab0", entryAt(0) + 4, 3), "but slabEntry references slot: 3"},
      {word("slab0", entryAt(0) + 8, 1), "first() corrupt key detected, slot: 0"},
      {word("slab0", entryAt(0) + 12, 2), "slot: 1 is out of order"},
      {[] { std::filesystem::copy_file(pathOf("slab0"), pathOf("slab1")); }, "is not empty"},
      {word("buckets", 32 + 8 * 4 + 4, 0xFFFFFFFF), "but we're in bucket 4"},
      {word("conquer0", 68 + 12 + 8, 0), "occupied slot:0 on deleted notification:0"},
      {[] { std::filesystem::remove(pathOf("slots")); }, "will be lost"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.second);
    const FenixId id = leaveSmallTable();
    test.first();
    // The capture must exist before the writer starts, since the reason is traced during the
    // start.
    const TraceCapture trace("Writer/015");
    const auto writer = startWriter();
    EXPECT_THAT(trace.text(), HasSubstr(test.second));
    expectReformatted(*writer, id);
  }
}

TEST(WriterStart, WhateverSurvivesRandomDamageIsUsable) {
  std::mt19937 random(1);
  const char* const files[] = {"slots", "slab0", "buckets", "conquer0"};
  // Keeps the damage within the headers and the first few records, where it can matter to a table
  // of five entries.
  const U32 sizes[] = {slotAt(8), entryAt(8), 96, 128};
  for (int round = 0; round < 60 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    leaveSmallTable();
    // Zero, a small index, a small index with the top bit set, the end mark and an arbitrary word:
    // values that can pass for real links as well as plain nonsense.
    const U32 values[] = {0, U32(random() % 9), U32(0x80000000 + random() % 9), ~0u, U32(random())};
    const int file = random() % 4;
    // Rounds the offset down to a whole word, so 94 becomes 92.
    poke(files[file], random() % sizes[file] / 4 * 4, values[random() % 5]);

    const auto writer = startWriter();
    // Whether the table was kept or emptied is left open. With pages of 4096 bytes, 150 keys
    // exceed the first 128 slots and 144 slab entries, so damage that went unnoticed would also
    // have to survive growth.
    writeKeys(*writer, 0, 150);
    removeKeys(*writer, 0, 150);
    EXPECT_TRUE(writer->validate());
  }
}

struct OtherName : PlainOps {
  static std::string valueTypeName() { return "Other"; }
};
struct OtherSize : PlainOps {
  static constexpr U32 kMaxValueSize = 320;
};
// A name of exactly 64 characters is already refused.
struct LongName : PlainOps {
  static std::string valueTypeName() { return std::string(64, 'x'); }
};

TEST(WriterStart, FilesOfAnotherShapeAreNotTakenOver) {
  const TraceCapture trace("Writer/01");
  FenixId id = leaveSmallTable();
  expectReformatted(*startWriter<OtherName>(), id);
  id = leaveSmallTable();
  expectReformatted(*startWriter<OtherSize>(), id);

  id = leaveSmallTable();
  const U32 entrySize = 20;
  poke("slab0", 28, entrySize);
  // The stored hash is made to match the false size. The header then passes its own check, and the
  // comparison with the wanted size of 28 has to refuse it.
  poke("slab0", 32, Dravo::Util::hash(&entrySize, 4));
  expectReformatted(*startWriter(), id);

  id = leaveSmallTable();
  auto fixed = descriptor(50);
  fixed.fixed = true;
  expectReformatted(*startWriter(fixed), id);

  // One capture spans all four starts, so their reasons are looked up together at the end.
  for (const char* reason : {"bad valueType: Test::Sample wanted: Other", "bad valueSize: 640",
                             "bad entrySize: 20 wanted: 28", "wanted capacity:50"}) {
    EXPECT_THAT(trace.text(), HasSubstr(reason));
  }
  EXPECT_THAT([] { startWriter<LongName>(); },
              ThrowsMessage<Dravo::InvalidInitializeException>(HasSubstr("exceeds 64 characters")));
}

TEST(WriterStart, StrictValidationLeavesDamagedFilesAndRefuses) {
  const ScopedEnv strict("VANTREL_TOGGLES", "PelkoStrictValidation");
  const ScopedEnv physical("J8_CHROOT", std::nullopt);
  leaveSmallTable();
  // Six occupied slots are claimed where five exist. Without strict validation this damage leads
  // to an empty table; here the start must throw and leave the word as it is.
  poke("slots", 168, 6);
  EXPECT_THAT([] { startWriter(); }, ThrowsMessage<Dravo::InvalidInitializeException>(
                                         HasSubstr("failed initial validation of")));
  EXPECT_EQ(peek("slots", 168), 6u);
  EXPECT_FALSE(Dravo::readFile(pathOf("fenix")));
}

TEST(WriterStart, OnlyTheOneWriterTouchesTheFiles) {
  auto local = descriptor();
  local.local = true;
  leaveSmallTable();
  {
    const auto writer = startWriter();
    // The report is written after the start, which would have removed it. It now shows whether
    // another writer touches the files.
    ASSERT_TRUE(Dravo::writeFile(pathOf("corruption-detected"), "news"));
    EXPECT_THROW(startWriter(), Dravo::InvalidInitializeException);
    EXPECT_THROW(newWriter(local)->cleanup(), Dravo::InvalidInitializeException);
    // A local writer may run beside the owner. Its 200 keys must not reach the files, and the
    // report must stay.
    writeKeys(*startWriter(local), 0, 200);
    EXPECT_TRUE(Dravo::readFile(pathOf("corruption-detected")));
    // The owner's own successful validation is what clears the report.
    EXPECT_TRUE(writer->validateFiles());
    EXPECT_FALSE(Dravo::readFile(pathOf("corruption-detected")));
  }
  // The table still has its five entries and none of the 200 local keys.
  EXPECT_EQ(startWriter()->members(), 5u);

  // With the owner gone, the cleanup that was refused above succeeds, and it empties the whole
  // directory.
  newWriter(local)->cleanup();
  EXPECT_TRUE(std::filesystem::is_empty(pathOf("")));
}

}  // namespace
}  // namespace WriterTest
