// What the values of the statistics tables have in common: bounded arrays, and a serialised form.
//
// A form is a value's parts one after another, unaligned and in host byte order. An array is its
// 32-bit length, then that many elements. Forms come from other processes, so none is trusted.

#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

#include "base/Exception.h"
#include "platform/Kel/Kit.h"
#include "runtime/Exception.h"
#include "runtime/PodArray.h"

namespace Agent::Record {

/// A plain-data array of which a copy costs only the part in use.
template <class E, class I>
class Array : public Nuvi::PodArray<E, I, I::kMax + 1> {
 public:
  using Element = E;
  using Index = I;

  Array() {}
  Array(const Array& other) : Array() { *this = other; }
  Array& operator=(const Array& other) {
    this->set(other.size(), other.data());
    return *this;
  }

  /// The bytes before the first zero.
  Kel::String text() const {
    const char* const bytes = reinterpret_cast<const char*>(this->data());
    return {bytes, ::strnlen(bytes, this->size())};
  }

  /// Overwrites the start with `text` and a zero. Raises the range error if they do not fit.
  void textIs(std::string_view text) {
    U32 at = 0;
    for (const char character : text) this->elementIs(I(at++), character);
    this->elementIs(I(at), 0);
  }
  void textCutToFitIs(std::string_view text) { textIs(text.substr(0, I::kMax)); }
  /// The same, but a zero inside `text` ends it: what follows is stored as zeros, and still counts.
  void pathCutToFitIs(std::string_view text) {
    text = text.substr(0, I::kMax);
    const std::size_t end = std::min(text.find('\0'), text.size());
    textIs(text.substr(0, end));
    for (std::size_t at = end + 1; at <= text.size(); ++at) this->elementIs(I(at), 0);
  }
};

/// Bytes of a form that mean nothing. They are written as zeros.
template <U32 N>
struct Gap {
  char zeros[N] = {};
};

template <class T>
U32 lengthOf(const T&) {
  return sizeof(T);
}
template <class E, class I>
U32 lengthOf(const Array<E, I>& array) {
  return sizeof(U32) + array.size() * sizeof(E);
}

template <class T>
void put(char* out, const T& part) {
  std::memcpy(out, &part, sizeof(T));
}
template <class E, class I>
void put(char* out, const Array<E, I>& array) {
  put(out, array.size());
  std::memcpy(out + sizeof(U32), array.data(), array.size() * sizeof(E));
}

template <class T>
void get(const char* in, T& part) {
  std::memcpy(&part, in, sizeof(T));
}
inline void get(const char* in, bool& flag) { flag = *in != 0; }
template <class E, class I>
void get(const char* in, Array<E, I>& array) {
  U32 size;
  get(in, size);
  array.set(size, in + sizeof(U32));
}

/// Takes one stored part of the given one's type off `form`. False if it is cut short or too long.
template <class T>
bool skip(std::string_view& form, const T&) {
  if (form.size() < sizeof(T)) return false;
  form.remove_prefix(sizeof(T));
  return true;
}
template <class E, class I>
bool skip(std::string_view& form, const Array<E, I>& array) {
  const char* const start = form.data();
  U32 size = 0;
  if (!skip(form, size)) return false;
  get(start, size);
  if (size > array.capacity() || form.size() < size * sizeof(E)) return false;
  form.remove_prefix(size * sizeof(E));
  return true;
}

// `parts` is a tuple of references to a value's fields, and of gaps.

U32 formLength(const auto& parts) {
  return std::apply([](const auto&... part) { return (lengthOf(part) + ...); }, parts);
}

void writeForm(const auto& parts, void* buffer) {
  char* out = static_cast<char*>(buffer);
  std::apply([&](const auto&... part) { ((put(out, part), out += lengthOf(part)), ...); }, parts);
}

bool wellFormed(const auto& parts, const void* buffer, U32 length) {
  std::string_view form(static_cast<const char*>(buffer), length);
  return std::apply([&](const auto&... part) { return (skip(form, part) && ...); }, parts);
}

/// The value itself must not be const. A damaged form raises the invalid-size error and changes
/// nothing.
void readForm(auto parts, const void* buffer, U32 length) {
  if (!wellFormed(parts, buffer, length)) {
    Dravo::InvalidSizeException::throwException("damaged statistics value of length ", length);
  }
  const char* in = static_cast<const char*>(buffer);
  const auto read = [&]<class T>(const T& part) {
    get(in, const_cast<T&>(part));
    in += lengthOf(part);
  };
  std::apply([&](const auto&... part) { (read(part), ...); }, parts);
}

}  // namespace Agent::Record

// clang-format off

/// ATTR(Array, id, T, x, X): a Record::Array in a value type, with `x()`, `xIs(index, element)`,
/// `xDel(index)` and `xDelAll()`.
#define KEL_MEMBERS_Array(id, T, x, X)                                                             \
  KEL_STORED_(T, x)                                                                                \
  void x##Is(T::Index kelAt, T::Element kelElement) { x##_.elementIs(kelAt, kelElement); }         \
  T::Element x##Del(T::Index kelAt) { return x##_.elementDel(kelAt); }                             \
  T::Element x##Del(const T::IteratorConst& kelAt) { return x##Del(kelAt.index()); }               \
  void x##DelAll() { x##_.set(0, nullptr); }
#define KEL_DESCRIBE_Array KEL_DESCRIBE_Arg
#define KEL_FIELD_Array KEL_FIELD_Field

/// The last five attributes of a table's value, from `id` on.
#define STATS_RECORD_ATTRS(ATTR, id)                                                               \
  ATTR(Function, id, pelkoString)                                                                  \
  ATTR(Function, id + 1, serialize)                                                                \
  ATTR(Function, id + 2, serializeLen)                                                             \
  ATTR(Function, id + 3, deserialize)                                                              \
  ATTR(Function, id + 4, deserializeLen)

/// Declares them. deserializeLen() is `maxSize` for every sound form, and 0 for any other.
#define STATS_RECORD(maxSize)                                                                      \
  static constexpr U32 kMaxSerializedSize = maxSize;                                               \
  Kel::String pelkoString() const;                                                                 \
  void serialize(void* buf) const;                                                                 \
  U32 serializeLen() const;                                                                        \
  void deserialize(const void* buf, U32 serializedLen);                                            \
  U32 deserializeLen(const void* buf, U32 serializedLen) const;

/// Defines the last four from the tuple of the form's parts. `trace(signature)` follows each
/// conversion.
#define STATS_DEFINE_FORM(Type, parts, trace)                                                      \
  U32 Type::serializeLen() const { return Record::formLength(parts); }                             \
  void Type::serialize(void* buf) const {                                                          \
    Record::writeForm(parts, buf);                                                                 \
    trace("::serialize(Kel::VoidPtr) const");                                                      \
  }                                                                                                \
  U32 Type::deserializeLen(const void* buf, U32 length) const {                                    \
    return Record::wellFormed(parts, buf, length) ? kMaxSerializedSize : 0;                        \
  }                                                                                                \
  void Type::deserialize(const void* buf, U32 length) {                                            \
    Record::readForm(parts, buf, length);                                                          \
    trace("::deserialize(Kel::VoidPtrConst, U32)");                                                \
  }
#define STATS_NO_TRACE(signature)

#define STATS_INDEX_ATTRS(ATTR)                                                                    \
  ATTR(Field, 2, U32, value, Value)                                                                \
  ATTR(Constant, 3, U32, min, Min, 0)                                                              \
  ATTR(Constant, 4, U32, max, Max, kMax)

/// An array's index type. Constructing one checks the range; adding to one does not.
#define STATS_INDEX(Type, last)                                                                    \
  class Type {                                                                                     \
   public:                                                                                         \
    static constexpr U32 kMax = last;                                                              \
    KEL_VALUE_TYPE(Type, STATS_INDEX_ATTRS)                                                        \
    Type() = default;                                                                              \
    Type(U32 value) : value_(value) {                                                              \
      if (value <= kMax) return;                                                                   \
      Kel::throwRangeException(#Type "::value < " #Type "::min or > " #Type "::max not allowed");  \
    }                                                                                              \
    Type& operator+=(U32 count) {                                                                  \
      value_ += count;                                                                             \
      return *this;                                                                                \
    }                                                                                              \
  }

// clang-format on
