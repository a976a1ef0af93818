// The text forms of described values, which can be parsed back.
//
//   a number, a bool               42   1.5   True
//   a text                         'it\'s'
//   an enumeration's value         its name, or its number if it has none
//   a value type without fields    the empty text
//   one with a built-in field      that field's form
//   any other                      Value('Its::Name', ** {'first': 1, 'second': 'two'})
//
// A parser takes what it reads from the front of `text`, and raises the range error.

#pragma once

#include <string_view>

#include "platform/Kel/Kit/Raw.h"
#include "runtime/ValueText.h"

namespace Kel {

/// In quotes. A quote or a backslash inside gets a backslash before it.
String valueToStrep(const String& text);
String parseQuoted(std::string_view& text);

/// `value` is in its raw form.
String printValue(const KelType& type, const void* value);
void parseWhole(const KelType& type, const String& text, void* out);

/// An entity's full name, another object's type and address, or "None".
String objectText(const PtrInterface* object);

void needString(std::string_view& text, std::string_view expected);
[[noreturn, gnu::cold]] void throwUnparsable(std::string_view expected, std::string_view text);

template <Kit::Enumeration Enum>
String valueToStrep(Enum value) {
  const U32 raw = value;
  return printValue(*kelEnumType(value), &raw);
}

/// For a value type of the kit.
template <class T>
requires requires(const T& value) { value.kelFields(); }
String valueToStrep(const T& value) { return printValue(T::_kelType, &value); }

}  // namespace Kel
