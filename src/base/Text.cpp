#include "base/Text.h"

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace Dravo {
namespace {

template <class... Arguments>
void appendNumber(std::string& text, int width, Arguments... arguments) {
  char digits[32];
  char* const end = std::to_chars(digits, digits + sizeof digits, arguments...).ptr;
  if (width > end - digits) text.append(width - (end - digits), '0');
  text.append(digits, end);
}

}  // namespace

void TextPiece::appendTo(std::string& text) const {
  constexpr int kStreamPrecision = 6;
  switch (kind_) {
    case Kind::text:
      text += view_;
      return;
    case Kind::natural:
      return appendNumber(text, 0, natural_);
    case Kind::integer:
      return appendNumber(text, 0, integer_);
    case Kind::real:
      return appendNumber(text, 0, real_, std::chars_format::general, kStreamPrecision);
    case Kind::pointer:
      if (pointer_) text += "0x";
      return appendNumber(text, 0, reinterpret_cast<std::uintptr_t>(pointer_), 16);
    case Kind::hex:
      return appendNumber(text, hex_.width, hex_.value, 16);
    case Kind::streamed:
      std::ostringstream out;
      streamed_.print(out, streamed_.object);
      text += out.view();
  }
}

std::string join(TextPieces pieces) {
  std::string text;
  for (const TextPiece& piece : pieces) piece.appendTo(text);
  return text;
}

std::string dumpHex(const void* data, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (i) text += ' ';
    appendNumber(text, 2, static_cast<const U8*>(data)[i], 16);
  }
  return text;
}

std::string typeName(const std::type_info& type) {
  const std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), std::free);
  return readable ? readable.get() : type.name();
}

bool parseDecimal(std::string_view text, U64 limit, U64& number) {
  U64 parsed = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  if (error != std::errc() || stop != end || parsed > limit) return false;
  number = parsed;
  return true;
}

std::string_view takeItem(std::string_view& text, std::string_view separators) {
  const std::string_view item = text.substr(0, text.find_first_of(separators));
  text.remove_prefix(std::min(item.size() + 1, text.size()));
  return item;
}

}  // namespace Dravo
