/*
 * Prints values as text and parses them back, leaving the work for described types to the valueOps
 * of their KelType. Parsers consume from the front of a shared view, so they can be chained, and
 * failures end in throwUnparsable, which quotes the text left at that point.
 */
#include "platform/Kel/Strep.h"

#include "base/Text.h"
#include "platform/Kel/KelType.h"
#include "runtime/Exception.h"

namespace Kel {
namespace {

constexpr char kQuote = '\'';
constexpr char kEscape = '\\';

}  // namespace

String valueToStrep(const String& text) {
  String quoted(kQuote);
  for (const char character : text.view()) {
    if (character == kQuote || character == kEscape) quoted += kEscape;
    quoted += character;
  }
  return quoted += kQuote;
}

String parseQuoted(std::string_view& text) {
  needString(text, {&kQuote, 1});
  String value;
  while (!text.empty() && text.front() != kQuote) {
    // Drops the backslash and takes the next character literally, so \' does not end the text. A
    // backslash at the very end is kept, and the missing quote is then reported below.
    if (text.front() == kEscape && text.size() > 1) text.remove_prefix(1);
    value += text.front();
    text.remove_prefix(1);
  }
  needString(text, {&kQuote, 1});
  return value;
}

String printValue(const KelType& type, const void* value) {
  return type.valueOps->print(type, value);
}

void parseWhole(const KelType& type, const String& text, void* out) {
  if (!type.valueOps->parse) throwRangeException(Dravo::concat(type.name, " cannot be parsed"));
  std::string_view rest = text;
  type.valueOps->parse(type, rest, out);
  // A parser may stop early: for a number, "42x" would leave "x", which is refused here. `out` may
  // have been written by then.
  if (!rest.empty()) throwUnparsable("the end of the text", rest);
}

String objectText(const PtrInterface* object) {
  if (!object) return "None";
  if (const auto* const entity = dynamic_cast<const Entity*>(object)) return entity->fullName();
  return Dravo::concat(demangle(typeid(*object)), " at ", object);
}

void needString(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) throwUnparsable(Dravo::concat('"', expected, '"'), text);
  text.remove_prefix(expected.size());
}

void throwUnparsable(std::string_view expected, std::string_view text) {
  throwRangeException(Dravo::concat("Expected ", expected, " at \"", text, '"'));
}

}  // namespace Kel
