/*
 * Checks the bucket file shared by one writing and one reading table. The writer resizes the file
 * and publishes the number of buckets as two separate steps, and the reader takes up a new number
 * only in doResize. Damage is made by patching single words, after which the writer's attach must
 * start a new file and say so by returning true.
 */
#include "platform/Pelko/BucketTable.h"

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "base/File.h"
#include "support/Files.h"

namespace Pelko {
namespace {

using Dravo::CorruptionDetectedException;
using testing::HasSubstr;

constexpr SharedMem::FenixId kId = 0x10007;

struct BucketTableTest : testing::Test {
  Dravo::Platform::DebugHandler& handler = Dravo::Platform::getDebugHandler("BucketTableTest");
  RootPath root{handler, "table", true};
  const std::string path = root.pathOf("buckets");
  Writer::Counters writerCounters;
  Reader::Counters readerCounters;
  BucketWriterTable writer{handler, root, writerCounters, false};
  BucketReaderTable reader{handler, root, readerCounters};
  std::string reason;
};

TEST_F(BucketTableTest, ANewFileHasTheDocumentedBytes) {
  EXPECT_FALSE(reader.attach());
  EXPECT_FALSE(writer.attach(kId));
  constexpr U32 kNext = 0x80000000;
  // After the magic come the version at byte 8, the identity at 12 and the bucket count at 20. The
  // pairs from byte 32 link the buckets in bit-reversed order: 0, 4, 2, 6, 1, 5, 3, 7, end.
  const U32 words[] = {1, kId,       0, 8,         0, 0,         0, kNext + 4,
                       0, kNext + 5, 0, kNext + 6, 0, kNext + 7, 0, kNext + 2,
                       0, kNext + 3, 0, kNext + 1, 0, 0xFFFFFFFF};
  EXPECT_EQ(Dravo::readFile(path),
            "PELKOBKT" + std::string(reinterpret_cast<const char*>(words), sizeof words));
}

TEST_F(BucketTableTest, AReaderFollowsWhatTheWriterPublishes) {
  constexpr U32 kMany = 1 << 16;
  writer.attach(kId);
  ASSERT_TRUE(reader.attach());
  {
    // 65536 buckets of 8 bytes need 512 KiB, well over this limit of 64 KiB.
    const FileSizeLimit full(kMany);
    EXPECT_THROW(writer.resize(kMany), Dravo::MemoryResourceException);
    EXPECT_EQ(writer.numBuckets(), 8u);
  }
  writer.resize(kMany);
  writer[kMany - 1]->setRefAtomic(5);
  EXPECT_FALSE(reader.doResize());
  writer.publishNumBuckets(kMany);
  // The new number is published, but the reader still works with its 8 buckets, 0 to 7, until
  // doResize.
  EXPECT_THROW(reader[8], CorruptionDetectedException);
  EXPECT_THROW(reader.checkResize(), CorruptionDetectedException);
  EXPECT_TRUE(reader.doResize());
  EXPECT_EQ(reader[kMany - 1]->load(), (SlotLink{4, 5}));

  EXPECT_FALSE(writer.attach(kId));
  EXPECT_EQ(writer[kMany - 1]->ref, 5u);
  // Shrinking publishes first and cuts afterwards, while growth above resized first; in either
  // order the published number does not exceed what the file holds.
  writer.publishNumBuckets(2);
  writer.resize(2);
  EXPECT_EQ(reader[kMany - 1]->load(), (SlotLink{0, 0}));
  EXPECT_TRUE(reader.doResize());
  EXPECT_EQ(reader.numBuckets(), 2u);

  writer.publishNumBuckets(2 * kMany);
  EXPECT_THROW(reader.doResize(), CorruptionDetectedException);
}

TEST_F(BucketTableTest, DamageGivesAReasonAndANewFile) {
  // 0 and 6 are refused as counts, whereas 2^31 is a power of two and fails because its 2^34 bytes
  // of buckets are not in the file.
  const struct {
    U64 offset;
    U32 word;
    const char* reason;
  } cases[] = {{0, 0, "bad magic"},       {8, 2, "bad version"},     {12, 9, "bad fenix"},
               {20, 0, "bad numBuckets"}, {20, 6, "bad numBuckets"}, {20, 1u << 31, "file size"}};
  writer.attach(kId);
  for (const auto& damage : cases) {
    patchWord(path, damage.offset, damage.word);
    ASSERT_TRUE(reader.attach());
    EXPECT_TRUE(writer.attach(kId));
    EXPECT_TRUE(writer.validate(kId, reason));
    // The reader still maps the damaged file, since the writer put a new one in its place instead
    // of repairing it.
    EXPECT_FALSE(reader.validate(kId, reason));
    EXPECT_THAT(reason, HasSubstr(damage.reason));
  }

  SharedMem::FenixFile(handler, root).write(kId);
  writer.cleanup();
  EXPECT_FALSE(writer.validateFile());
  // With an identity published, a missing file counts as a loss; without one, the first test's
  // attach returned false.
  EXPECT_TRUE(writer.attach(kId));
}

}  // namespace
}  // namespace Pelko
