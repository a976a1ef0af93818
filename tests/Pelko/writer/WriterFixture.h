/*
 * Gives writer tests a table at "a/table" whose layout they can predict. A test picks keys to pick
 * their hashes, fills or empties the table through the writer, and compares what iteration returns
 * with a Model. Beside the writer, peek and poke reach the table's files by path to read or change
 * single words. A writer from newWriter has not been initialized yet; startWriter does that as
 * well.
 */
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Pelko/writer/PelkoWriter.h"
#include "base/FileDescriptor.h"
#include "support/Files.h"
#include "support/Sample.h"

namespace WriterTest {

using Test::Sample;
using testing::HasSubstr;
using testing::ThrowsMessage;

/// A key's low half is its hash, so a test can choose buckets and make hashes collide.
struct PlainOps : Pelko::Ops<U64, Sample> {
  // The cast keeps the low 32 bits, so keys 5 and 0x100000005 both hash to 5 and collide.
  static U32 hash(U64 key) { return static_cast<U32>(key); }
};
using Writer = Pelko::PelkoWriter<U64, Sample, PlainOps>;
/// The version that each key should have.
using Model = std::map<U64, U64>;

inline Pelko::MapDescriptor descriptor(U32 size = 1000) {
  return Pelko::MapDescriptor(Pelko::PelkoType::writer, size);
}

template <class O = PlainOps>
auto newWriter(const Pelko::MapDescriptor& md = descriptor()) {
  return std::make_unique<Pelko::PelkoWriter<U64, Sample, O>>(
      Dravo::Platform::getDebugHandler("Writer"), "a/table", md, O(), "Class");
}

template <class O = PlainOps>
auto startWriter(const Pelko::MapDescriptor& md = descriptor()) {
  auto writer = newWriter<O>(md);
  writer->initialize();
  return writer;
}

/// Values of the shortest kind: they all lie in "slab0", whose entries have 28 bytes.
inline void writeKeys(Writer& writer, U64 from, U64 to) {
  for (U64 key = from; key < to; ++key) writer.write(Sample(key), true);
}

inline void removeKeys(Writer& writer, U64 from, U64 to) {
  Sample removed(0);
  // A failed ASSERT_TRUE returns from this helper alone; the calling test goes on.
  for (U64 key = from; key < to; ++key) ASSERT_TRUE(writer.remove(key, removed)) << key;
}

// The order of iteration: by the reversed hash first, then by the key itself where hashes are
// equal.
inline std::pair<U32, U64> placeOf(U64 key) {
  return {Dravo::Util::reverse(PlainOps::hash(key)), key};
}

/// What iteration gives, checked to be whole and in order.
inline Model contentsOf(const Writer& writer) {
  Model contents;
  Sample value(0);
  Pelko::IterHint hint;
  U64 key = 0;
  for (bool more = writer.first(value, hint); more; more = writer.next(key, value, hint)) {
    EXPECT_TRUE(value.whole()) << value;
    EXPECT_TRUE(contents.empty() || placeOf(key) < placeOf(value.key())) << value;
    key = value.key();
    contents[key] = value.version();
  }
  return contents;
}

inline std::string pathOf(const std::string& file) {
  return Pelko::RootPath(Dravo::Platform::getDebugHandler("Writer"), "a/table", false).pathOf(file);
}

inline U32 peek(const std::string& file, off_t offset) {
  const Dravo::FileDescriptor fd(::open(pathOf(file).c_str(), O_RDONLY));
  U32 word = 0;
  // A short read, such as one past the end of the file, fails the expectation.
  EXPECT_EQ(::pread(fd.get(), &word, sizeof word, offset), 4) << file;
  return word;
}

inline void poke(const std::string& file, off_t offset, U32 word) {
  patchWord(pathOf(file), offset, word);
}

// Slot 2, for example, starts at 216 + 24 * 2 = 264.
constexpr off_t slotAt(U32 index) { return 216 + 24 * index; }
// Entry 2 starts at 40 + 28 * 2 = 96.
constexpr off_t entryAt(U32 index) { return 40 + 28 * index; }

}  // namespace WriterTest
