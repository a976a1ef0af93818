/*
 * Pins down a fixed-capacity array that stores its length in front of its elements. The tests fill
 * it in bulk or one element at a time and compare its text form, which shows just the elements
 * within the length.
 */
#include "runtime/PodArray.h"

#include <cstring>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "runtime/Exception.h"

namespace Nuvi {
namespace {

class Index {
 public:
  Index(U32 value) : value_(value) {
    if (value > 3) Kel::throwRangeException("Index::value < Index::min or > Index::max");
  }
  U32 value() const { return value_; }

 private:
  U32 value_;
};

using Bytes = PodArray<U8, Index, 4>;
using Words = PodArray<U32, Index, 4>;

// Four bytes of length plus four elements: 4 + 4 * 4 = 20 for Words and 4 + 4 = 8 for Bytes.
static_assert(std::is_trivially_copyable_v<Words> && sizeof(Words) == 20 && sizeof(Bytes) == 8);

Kel::String textOf(const auto& array) { return Kel::valueToStrepOfValueArray(array.begin()); }

TEST(PodArray, OnlyElementsWithinTheLengthCount) {
  Bytes first, second;
  first.set(4, "hi!!");
  second.set(4, "hi??");
  EXPECT_FALSE(first == second);
  first.set(2, "hi");
  EXPECT_FALSE(first == second);
  second.set(2, "hi");
  EXPECT_TRUE(first == second);
  EXPECT_EQ(textOf(first), "[104, 105]");
  EXPECT_EQ(first[2], 0);
  first.set(0, nullptr);
  EXPECT_EQ(textOf(first), "[]");
}

TEST(PodArray, OversizeIsRefusedAndShowsOnlyBytesKnownToBeThere) {
  const std::vector<U8> source(24, 0xab);
  const struct {
    U32 size;
    // A size of 5 claims 5 * 4 = 20 bytes, which the 24 available cover. 0x40000001 * 4 would wrap
    // to 4 in 32 bits, so expecting 24 proves that the product isn't cut short.
    std::size_t sourceBytes, shown;
  } cases[] = {{5, 24, 20}, {0xffffffff, 24, 24}, {0x40000001, 24, 24}, {0xffffffff, 0, 0}};

  Words array;
  array.elementIs(0, 7);
  for (const auto& test : cases) {
    EXPECT_THAT([&] { array.set(test.size, source.data(), test.sourceBytes); },
                testing::ThrowsMessage<Dravo::InvalidSizeException>(Dravo::concat(
                    "PodArray::set expected size <= 4, instead got ", test.size,
                    ". Buffer is at address: ", static_cast<const void*>(source.data()),
                    " with contents: ", Dravo::dumpHex(source.data(), test.shown))));
    EXPECT_EQ(textOf(array), "[7]");
  }
}

TEST(PodArray, GapsAreZerosAndTrailingOnesGoWithTheLastElement) {
  Bytes array;
  array.set(4, "xxxx");
  array.set(1, "\1");
  array.elementIs(3, 4);
  array.elementIs(1, 2);
  EXPECT_EQ(textOf(array), "[1, 2, 0, 4]");
  EXPECT_EQ(array.elementDel(1), 2);
  EXPECT_EQ(textOf(array), "[1, 0, 0, 4]");
  // Removing the last element also drops the zeros before it, so the length falls from 4 to 1 and
  // a second removal returns 0.
  EXPECT_EQ(array.elementDel(3), 4);
  EXPECT_EQ(array.elementDel(3), 0);
  EXPECT_EQ(textOf(array), "[1]");
}

TEST(PodArray, IteratorStopsAtTheCapacityOfADamagedArray) {
  Bytes array;
  array.set(4, "abcd");
  const U32 damagedLength = 1000;
  // The length comes first in the object. Iteration has to throw on reaching position 4 instead of
  // running on to 1000.
  std::memcpy(static_cast<void*>(&array), &damagedLength, sizeof damagedLength);
  EXPECT_THROW(textOf(array), Kel::RangeException);
}

}  // namespace
}  // namespace Nuvi
