#include "base/Text.h"

#include <sstream>

#include <gmock/gmock.h>

#include "base/Assert.h"
#include "base/Hash.h"

namespace Dravo {
namespace {

using testing::ContainsRegex;
using testing::ThrowsMessage;

enum class Plain { seven = 7 };
enum Small : U8 { letter = 65 };
enum class Named { north };
struct Point {
  int x, y;
};
std::ostream& operator<<(std::ostream& out, Named) { return out << "north"; }
std::ostream& operator<<(std::ostream& out, Point p) { return out << p.x << '/' << p.y; }

TEST(Text, NumbersAndPointersPrintAsOnAStream) {
  const auto check = [](auto... values) {
    std::ostringstream expected;
    (expected << ... << values);
    EXPECT_EQ(concat(values...), expected.str());
  };
  int somewhere;
  check(INT64_MIN, ' ', UINT64_MAX, ' ', true, false);
  check(0.1, ' ', 60.0, ' ', 1234567.0, ' ', 1e-7, ' ', 0.5f);
  check(&somewhere, ' ', static_cast<void*>(nullptr));
}

TEST(Text, OtherValues) {
  EXPECT_EQ(concat(U8{65}, S8{-1}, Plain::seven, letter), "65-1765");
  EXPECT_EQ(concat(Named::north, ' ', Point{1, 2}), "north 1/2");
  EXPECT_EQ(concat(Hex(0xbeef), ' ', Hex(0xa, 4), ' ', Hex(0x123, 2)), "beef 000a 123");
  EXPECT_EQ(concat(static_cast<const char*>(nullptr), std::string("a\0b", 3)),
            std::string("(null)a\0b", 9));
  EXPECT_EQ(dumpHex("\x00\xff\x1a", 3), "00 ff 1a");
}

TEST(Text, OnlyWholeNumbersInRangeAreParsed) {
  U64 number = 1;
  for (const char* text :
       {"", "-1", "+1", " 1", "1 ", "0x1", "1.0", "256", "18446744073709551616"}) {
    EXPECT_FALSE(parseDecimal(text, 255, number)) << text;
  }
  EXPECT_EQ(number, 1u);
  EXPECT_TRUE(parseDecimal("255", 255, number));
  EXPECT_EQ(number, 255u);
}

TEST(Exception, CarriesItsTypeAndText) {
  try {
    NoPermissionException::throwException("write to table ", 7);
  } catch (const Exception& error) {
    EXPECT_EQ(error.msg(), "Dravo::NoPermissionException(\"write to table 7\")");
  }
  errno = ENOENT;
  EXPECT_THAT([] { SystemException::throwException("cannot open ", "x"); },
              ThrowsMessage<SystemException>("cannot open x: No such file or directory"));
}

TEST(Assert, NamesItsPlaceAndBuildsItsTextOnlyOnFailure) {
  int built = 0;
  const auto check = [&](int size) { DRAVO_ASSERT(size < 3, "size:", size, " #", ++built); };
  check(2);
  EXPECT_THAT([&] { check(3); }, ThrowsMessage<AssertException>(
                                     ContainsRegex("TextTest.cpp:[0-9]+: .*size < 3.*size:3 #1$")));
}

TEST(Hash, ReverseMirrorsEveryBit) {
  for (int bit = 0; bit < 32; ++bit) EXPECT_EQ(Util::reverse(1u << bit), 1u << (31 - bit));
}

// Table files hold these hashes. The values are the low words of xxHash's published ones.
TEST(Hash, NeverChanges) {
  EXPECT_EQ(Util::hash("", 0), 0x38d394c2u);
  EXPECT_EQ(Util::hash("abc", 3), 0x892f3950u);
}

}  // namespace
}  // namespace Dravo
