/*
 * Exercises a shared, reference-counted text and the conversion of values to text. Copies share
 * one buffer, so the tests look at buffer identity and counts as well as at characters. A
 * randomized test compares the class with std::string after each step, and the rest cover limits,
 * iteration and number formats.
 */
#include "runtime/String.h"

#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "runtime/Exception.h"
#include "runtime/ValueText.h"

namespace Kel {
namespace {

using namespace std::literals;

TEST(String, EveryEmptyTextIsTheNullHandle) {
  // A typed null pointer, so that the constructor and the comparison below are the ones that take
  // a const char*.
  const char* const null = nullptr;
  for (const String& text : {String(), String(null), String(""), String("abc").substr(7),
                             String("abc", 0), String() + ""}) {
    EXPECT_EQ(text.buffer(), nullptr);
    EXPECT_EQ(text.hash(), 0u);
    EXPECT_STREQ(text.charPtr(), "");
    EXPECT_TRUE(text == null);
  }
}

TEST(String, CopiesShareAndNamesTakeOver) {
  String text = "shared";
  const String copy = text;
  const Name name = std::move(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(name.buffer(), copy.buffer());
  // The move hands the buffer on without a new reference, so copy and name are the two holders.
  EXPECT_EQ(name.buffer()->references(), 2u);
}

TEST(String, ComparesWithEveryKindOfText) {
  const Name name = "b";
  EXPECT_TRUE(name == "b" && "b" == name && name == "b"s && "b"sv == name && name == String("b"));
  // The comparison with "\xff" holds only if characters compare as unsigned bytes; as a signed
  // char, 0xff would be -1 and sort before "b".
  EXPECT_TRUE("a" < name && name < "ba"s && name < Name("c") && name < "\xff"sv);
  EXPECT_NE(String("b\0c"sv), name);
  EXPECT_EQ("a" + name + "c"s + String('d'), "abcd");
}

// Appending works in place when it can, which no other holder and no cached hash may notice.
TEST(String, AppendingFollowsAModel) {
  // The fixed seed makes a failing sequence repeatable.
  std::mt19937 random(1);
  String texts[3];
  std::string models[3];
  for (int step = 0; step < 3000; ++step) {
    // Both may pick the same text, so appending a text's own characters to itself is covered too.
    const auto to = random() % 3, from = random() % 3;
    const std::size_t start = random() % (models[from].size() + 1), length = random() % 9;
    // The characters run from 0 to 3, so zeros inside a text are common and lengths can't be found
    // by looking for a terminator.
    const char character = static_cast<char>(random() % 4);
    switch (random() % 8) {
      case 0:
        texts[to] = texts[from], models[to] = models[from];
        break;
      case 1:
        texts[to] = texts[from].substr(start, length);
        models[to] = models[from].substr(start, length);
        break;
      case 2:
      case 3:
        texts[to] += texts[from].view().substr(start, length);
        models[to] += models[from].substr(start, length);
        break;
      default:
        texts[to] += character, models[to] += character;
    }
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(texts[i].stdString(), models[i]);
      ASSERT_EQ(texts[i].charPtr()[texts[i].size()], '\0');
      // Asking for the hash after each step leaves it cached, so an append in place that failed to
      // discard it would show up at the next step.
      ASSERT_EQ(texts[i].hash(), String(models[i]).hash());
    }
  }
}

TEST(String, RefusesToOutgrowItsLengthField) {
  String text = "abc";
  // The length is 0xfffffffd; with the 3 characters already there the sum is 2^32, which would
  // wrap to 0. The refusal has to come before any copying, since only 3 characters can be read at
  // the source.
  EXPECT_THROW(text.merge(text.charPtr(), std::numeric_limits<U32>::max() - 2), RangeException);
  EXPECT_EQ(text, "abc");
}

TEST(String, IteratorKeepsItsTextAndStopsAtTheEnd) {
  String text = "key=value";
  String::Iterator at = text.begin();
  at += text.pos(0, '=');
  const String::Iterator end = text.end();
  text = "other";
  // pos gave 3, the place of '='. Both iterators still walk the old text although the variable now
  // holds another.
  EXPECT_EQ((++at).rest(), "value");
  at += 100;
  EXPECT_TRUE(at == end);
  EXPECT_EQ(*at, '\0');
}

TEST(ValueText, Forms) {
  // The cases include an 8-bit number that must not print as a character, the extreme 64-bit
  // integers, a double that needs 17 digits, and padding that makes a text of several thousand
  // characters.
  const std::pair<String, std::string> cases[] = {
      {valueToString(U8{104}), "104"},
      {valueToString(std::numeric_limits<S64>::min()), "-9223372036854775808"},
      {valueToString(std::numeric_limits<U64>::max()), "18446744073709551615"},
      {valueToString(-2.2250738585072014e-308), "-2.2250738585072014e-308"},
      {valueToString(0.1), "0.1"},
      {valueToString(true), "True"},
      {valueToString(Name("a name")), "a name"},
      {format("%s:%5000u", "n", 7u), "n:" + std::string(4999, ' ') + "7"},
      {demangle(typeid(Name)), "Kel::Name"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace Kel
