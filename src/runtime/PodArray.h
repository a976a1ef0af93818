#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/Types.h"
#include "runtime/IteratorEnd.h"
#include "runtime/String.h"
#include "runtime/ValueText.h"

namespace Nuvi {

[[noreturn, gnu::cold]] void throwOversize(U32 capacity, U32 size, const void* source,
                                           std::size_t dumpBytes);

/// Up to N plain elements, held inline, so that a value with such an array has a fixed size and can
/// be copied as bytes. Elements beyond the length are never read, and start out unset.
///
/// Index is a value type with a value() whose constructor raises the range error above N - 1.
template <class E, class Index, U32 N>
class PodArray {
  static_assert(std::is_trivially_copyable_v<E>);

 public:
  class IteratorConst {
   public:
    explicit IteratorConst(const PodArray* array)
        : array_(array), current_(array->empty() ? nullptr : array->elements_) {}

    explicit operator bool() const { return current_ != nullptr; }
    const E& operator*() const { return *current_; }
    Index index() const { return Index(index_); }

    /// Raises Index's range error where a damaged length would lead past the capacity.
    IteratorConst& operator++() {
      if (index_ + 1 >= array_->length_) {
        current_ = nullptr;
      } else {
        index_ = Index(index_ + 1).value();
        ++current_;
      }
      return *this;
    }

   private:
    const PodArray* array_;
    const E* current_;
    U32 index_ = 0;
  };

  // Not defaulted, so that not even `PodArray()` spends time on clearing the elements.
  PodArray() {}

  static constexpr U32 capacity() { return N; }
  U32 size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const E* data() const { return elements_; }

  /// Zero beyond the length.
  E operator[](Index index) const { return index.value() < length_ ? data()[index.value()] : E{}; }

  /// Takes `size` elements from `source`, which need not be aligned.
  ///
  /// More than N raises Dravo::InvalidSizeException and changes nothing. Such a size may be damaged
  /// and says nothing about the source, so the error shows only as much of it as the caller vouches
  /// for with `sourceBytes`.
  void set(U32 size, const void* source, std::size_t sourceBytes = 0) {
    const std::size_t bytes = size * sizeof(E);
    if (size > N) throwOversize(N, size, source, bytes < sourceBytes ? bytes : sourceBytes);
    if (size != 0) std::memmove(elements_, source, bytes);
    length_ = size;
  }

  /// Grows the array up to `index` if need be, filling any gap with zeros.
  void elementIs(Index index, E element) {
    const U32 at = checked(index);
    while (length_ <= at) elements_[length_++] = E{};
    elements_[at] = element;
  }

  /// Returns the element and leaves a zero. Deleting the last one also drops the zeros before it.
  E elementDel(Index index) {
    const U32 at = index.value();
    if (at >= length_) return E{};
    const E element = elements_[at];
    elements_[at] = E{};
    if (at + 1 == length_) {
      while (length_ != 0 && elements_[length_ - 1] == E{}) --length_;
    }
    return element;
  }

  bool operator==(const PodArray& other) const {
    return length_ == other.length_ &&
           std::memcmp(elements_, other.elements_, length_ * sizeof(E)) == 0;
  }

  IteratorConst begin() const { return IteratorConst(this); }
  Kel::IteratorEnd end() const { return {}; }

 private:
  // Arithmetic on an index is unchecked; constructing one is not.
  static U32 checked(Index index) { return Index(index.value()).value(); }

  U32 length_ = 0;
  E elements_[N];
};

}  // namespace Nuvi

namespace Kel {

/// The elements from `iterator` on, as numbers: "[104, 105]".
template <class Iterator>
String valueToStrepOfValueArray(Iterator iterator) {
  String text('[');
  for (const char* separator = ""; iterator; ++iterator, separator = ", ") {
    text += separator;
    text += valueToStrep(static_cast<unsigned long long>(*iterator));
  }
  return text += ']';
}

}  // namespace Kel

namespace Nuvi {

template <class E, class Index, U32 N>
Kel::String valueToStrep(const PodArray<E, Index, N>& array) {
  return Kel::valueToStrepOfValueArray(array.begin());
}

}  // namespace Nuvi
