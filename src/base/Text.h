// Joining values into a text. Traces, assertions and exceptions all take their message this way.

#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "base/Types.h"

namespace Dravo {

/// Prints a number in lower-case hexadecimal, without a prefix, padded with zeros to `width`.
struct Hex {
  explicit constexpr Hex(U64 number, int digits = 0) : value(number), width(digits) {}
  U64 value;
  int width;
};

/// One value on its way into a text. It borrows the value, so it lives only as an argument.
///
/// Values print as on a standard stream (a bool as 1 or 0), except that U8 and S8 are numbers.
/// Any other type needs a free operator<<; an enumeration without one prints its number. The
/// formatting is out of line: a call site only fills in an array.
class TextPiece {
 public:
  TextPiece(const char* text) : kind_(Kind::text), view_(text ? text : "(null)") {}
  TextPiece(Hex hex) : kind_(Kind::hex), hex_(hex) {}

  template <class T>
  requires(!std::is_convertible_v<const T&, const char*>) TextPiece(const T& value) {
    if constexpr (std::is_same_v<T, char>) {
      kind_ = Kind::text, view_ = {&value, 1};
    } else if constexpr (std::is_floating_point_v<T>) {
      kind_ = Kind::real, real_ = static_cast<double>(value);
    } else if constexpr (std::is_unsigned_v<T>) {
      kind_ = Kind::natural, natural_ = value;
    } else if constexpr (std::is_integral_v<T> || (std::is_enum_v<T> && !kPrintsItself<T>)) {
      kind_ = Kind::integer, integer_ = static_cast<S64>(value);
    } else if constexpr (std::is_pointer_v<T>) {
      kind_ = Kind::pointer, pointer_ = value;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      kind_ = Kind::text, view_ = value;
    } else {
      kind_ = Kind::streamed;
      streamed_ = {&value, [](std::ostream& out, const void* object) {
                     out << *static_cast<const T*>(object);
                   }};
    }
  }

  void appendTo(std::string& text) const;

 private:
  // A byte-sized plain enumeration would match the stream's own operator for characters.
  template <class T>
  static constexpr bool kPrintsItself =
      !(sizeof(T) == 1 && std::is_convertible_v<T, int>)&&requires(std::ostream & out,
                                                                   const T& value) {
    operator<<(out, value);
  };

  struct Streamed {
    const void* object;
    void (*print)(std::ostream&, const void*);
  };
  enum class Kind { text, natural, integer, real, pointer, hex, streamed } kind_;
  union {
    std::string_view view_{};
    U64 natural_;
    S64 integer_;
    double real_;
    const void* pointer_;
    Hex hex_;
    Streamed streamed_;
  };
};

using TextPieces = std::initializer_list<TextPiece>;

std::string join(TextPieces pieces);

/// `concat("slot ", 7, " of ", name)`
template <class... Values>
std::string concat(const Values&... values) {
  return join({values...});
}

/// The bytes as pairs of hexadecimal digits with a blank between them: "00 ff 1a".
std::string dumpHex(const void* data, std::size_t length);

/// The type's name as it is written in source, or the compiler's name if that cannot be had.
std::string typeName(const std::type_info& type);

template <class T>
std::string typeName() {
  return typeName(typeid(T));
}

/// Reads a whole decimal number of at most `limit`. False, with `number` untouched, for anything
/// else: a sign, a blank, trailing text.
bool parseDecimal(std::string_view text, U64 limit, U64& number);

/// Cuts `text` after its first item and returns that item. Items end at any of `separators`.
std::string_view takeItem(std::string_view& text, std::string_view separators);

}  // namespace Dravo
