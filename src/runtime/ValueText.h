// The text forms of values. valueToStrep() is the form that can be parsed back; a value type adds
// an overload in its own namespace. valueToString() is the form for people.

#pragma once

#include <concepts>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "runtime/String.h"

namespace Kel {

String valueToStrep(unsigned long long value);
String valueToStrep(long long value);
/// The shortest text that reads back as the same number.
String valueToStrep(double value);

/// Decimal, for 8-bit values too; a bool is "True" or "False".
template <std::integral T>
String valueToStrep(T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else {
    using Widened = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
    return valueToStrep(static_cast<Widened>(value));
  }
}

/// A text as it stands; any other value as valueToStrep() gives it.
template <class T>
String valueToString(const T& value) {
  if constexpr (std::is_convertible_v<const T&, String>) {
    return value;
  } else {
    return valueToStrep(value);
  }
}

/// As printf() would print it.
[[gnu::format(printf, 1, 2)]] String format(const char* pattern, ...);

/// The name of a type as it is written in code.
String demangle(const std::type_info& type);

}  // namespace Kel
