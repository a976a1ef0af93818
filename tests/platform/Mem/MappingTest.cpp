/*
 * Drives file mappings through a writer and a reader wrapper that share one file within a single
 * process. What the writer does to the file shows through the reader's mapping, and allocated
 * blocks are measured apart from the file's length. Local memory uses the same interface but
 * leaves the file alone until removeFile. The last test checks an anchor that ties a pointer to a
 * version word.
 */
#include "platform/Mem/Mapping.h"

#include <cstring>

#include <gmock/gmock.h>

#include "platform/Mem/SharedMemWrapper.h"
#include "platform/Mem/VersionAnchor.h"
#include "support/Files.h"

namespace Mem {
namespace {

constexpr std::size_t kLarge = 1 << 20;

char* bytes(void* base) { return static_cast<char*>(base); }

struct MappingTest : testing::Test {
  Dravo::Platform::DebugHandler& handler = Dravo::Platform::getDebugHandler("MappingTest");
  RootPath root{handler, "table", true};
  SharedMemWrapper writer{handler, root, "file", false};
  SharedMemWrapper reader{handler, root, "file", false};
};

TEST_F(MappingTest, GrowthReservesPagesAndShrinkingReturnsThemUnderAReader) {
  bytes(writer.attach(100, Mode::readWrite))[99] = 'a';
  bytes(writer.resize(kLarge))[kLarge - 1] = 'z';
  // Just the two end pages were written, so a sparse file would hold far less; growth has to
  // reserve its blocks.
  EXPECT_GE(allocatedBytes(writer.getFilename()), kLarge);
  // Volatile makes the later checks read the mapping again instead of reusing values loaded before
  // the writer shrank.
  const volatile char* const seen = bytes(reader.attach(kLarge, Mode::readOnly));
  EXPECT_EQ(seen[kLarge - 1], 'z');

  ASSERT_TRUE(writer.resize(100));
  EXPECT_LT(allocatedBytes(writer.getFilename()), kLarge / 10);
  EXPECT_EQ(seen[99], 'a');
  // The cut frees pages but keeps the file's length at kLarge, so this byte reads as zero; beyond
  // the end of the file the access would raise SIGBUS.
  EXPECT_EQ(seen[kLarge - 1], 0);

  ASSERT_TRUE(writer.attach(10, Mode::readWrite));
  EXPECT_EQ(writer.memSize(), kLarge);
  EXPECT_EQ(seen[99], 'a');
}

TEST_F(MappingTest, FailedGrowthKeepsTheMapping) {
  char* const base = bytes(writer.attach(100, Mode::readWrite));
  base[0] = 'a';
  {
    // Growing to 1 MiB crosses the 512 KiB limit and fails with EFBIG; the limit ends with this
    // scope, so the same resize works below.
    const FileSizeLimit full(kLarge / 2);
    EXPECT_EQ(writer.resize(kLarge), nullptr);
  }
  EXPECT_THAT(writer.errorText(), testing::HasSubstr(std::strerror(EFBIG)));
  EXPECT_EQ(writer.base(), base);
  EXPECT_EQ(writer.mappedSize(), 100u);
  EXPECT_EQ(bytes(writer.resize(kLarge))[0], 'a');
}

TEST_F(MappingTest, AReaderCreatesNothingAndMapsNoMissingPage) {
  EXPECT_EQ(reader.attach(8, Mode::readOnly), nullptr);
  EXPECT_NE(::access(root.path().c_str(), F_OK), 0);

  writer.attach(16, Mode::readWrite);
  // The file has 16 bytes, but its one page is mapped whole, so pageSize_ bytes are reachable and
  // one more is not.
  EXPECT_EQ(reader.attach(pageSize_ + 1, Mode::readOnly), nullptr);
  ASSERT_TRUE(reader.attach(pageSize_, Mode::readOnly));
  EXPECT_EQ(reader.resize(pageSize_ + 1), nullptr);
  EXPECT_EQ(reader.memSize(), 16u);
}

TEST_F(MappingTest, AFreshFileLeavesTheOldOneToItsReaders) {
  bytes(writer.attach(kLarge, Mode::readWrite))[0] = 'a';
  reader.attach(8, Mode::readOnly);
  EXPECT_EQ(bytes(writer.attachFresh(8))[0], 0);
  EXPECT_EQ(reader.memSize(), kLarge);
  EXPECT_EQ(bytes(reader.resize(kLarge))[0], 'a');
}

TEST_F(MappingTest, LocalMemoryKeepsItsContentsAndTouchesFilesOnlyToRemoveThem) {
  writer.attach(8, Mode::readWrite);
  for (const bool heap : {false, true}) {
    SharedMemWrapper local(handler, root, "file", true);
    local.useHeapIs(heap);
    EXPECT_EQ(local.getFilename(), heap ? Local::HEAP : Local::ANONYMOUS);
    EXPECT_EQ(local.memSize(), 0u);
    bytes(local.attachFresh(100))[99] = 'a';
    const char* const grown = bytes(local.resize(kLarge));
    EXPECT_EQ(grown[99], 'a');
    EXPECT_EQ(std::count(grown + 100, grown + kLarge, 0), kLarge - 100);
    EXPECT_EQ(root.fileSize("file"), 8u);
  }
  SharedMemWrapper(handler, root, "file", true).removeFile();
  EXPECT_FALSE(root.hasFile("file"));
}

TEST_F(MappingTest, OverrunsAndOverflowsAreCaught) {
  Local memory;
  memory.useHeapIs(true);
  memory.enableHeapCheck();
  memory.attachAs<char>(10)[10] = 0;
  EXPECT_THROW(memory.resize(20), Dravo::AssertException);
  // 2^61 elements of 8 bytes make 2^64 bytes, which wraps to 0 in 64 bits, so the product itself
  // has to be checked.
  EXPECT_THROW(Local().attachAs<U64>(U64{1} << 61), Dravo::MemoryResourceException);
}

TEST(VersionAnchorTest, FollowsItsWordThroughMovesAndCuts) {
  U32 before[4] = {0, 0, 5, 0};
  U32 after[4] = {0, 0, 5, 0};
  EXPECT_THROW(VersionAnchor().validate(), Dravo::AssertException);

  VersionAnchor anchor = VersionAnchor::at(before, before[2], 5);
  before[2] = 9;
  EXPECT_THROW(anchor.validate(), VersionMismatchException);
  anchor.rebase(after, 12);
  EXPECT_NO_THROW(anchor.validate());
  // The word starts at byte 8 and takes 4 bytes, so 12 bytes just hold it and 11 cut it off.
  anchor.rebase(after, 11);
  EXPECT_THROW(anchor.validate(), VersionMismatchException);
}

}  // namespace
}  // namespace Mem
