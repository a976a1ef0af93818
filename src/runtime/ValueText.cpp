/*
 * Writes numbers in their shortest exact form, and printf() patterns as texts of whatever length
 * they need.
 */
#include "runtime/ValueText.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "base/Text.h"
#include "runtime/Exception.h"

namespace Kel {
namespace {

template <class Number>
String shortestForm(Number value) {
  // Room enough without a check: a 64-bit integer takes at most 20 characters and a double 24.
  char digits[32];
  const char* const end = std::to_chars(digits, std::end(digits), value).ptr;
  return {digits, static_cast<std::size_t>(end - digits)};
}

}  // namespace

String valueToStrep(unsigned long long value) { return shortestForm(value); }
String valueToStrep(long long value) { return shortestForm(value); }
String valueToStrep(double value) { return shortestForm(value); }

String format(const char* pattern, ...) {
  char* text = nullptr;
  std::va_list arguments;
  va_start(arguments, pattern);
  const int length = vasprintf(&text, pattern, arguments);
  va_end(arguments);
  // After a failure `text` is not defined, so it must not be freed.
  if (length < 0) throw ErrnoException("vasprintf", errno);
  // Frees the C buffer even if building the result throws.
  const std::unique_ptr<char, decltype(&std::free)> owner(text, std::free);
  return {text, static_cast<std::size_t>(length)};
}

String demangle(const std::type_info& type) { return Dravo::typeName(type); }

}  // namespace Kel
