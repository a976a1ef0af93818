// Shared texts. A handle is one word, and copying it copies no characters.
//
// 1. The empty text has no buffer, and no buffer is empty.
// 2. A buffer changes only while a single handle holds it.
// 3. A text may contain zero bytes, and one more always follows it.

#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/Types.h"
#include "runtime/CountWord.h"
#include "runtime/Ptr.h"

namespace Kel {

class String;

/// A literal, a C text, a std::string or a view.
template <class T>
concept PlainText =
    std::is_convertible_v<const T&, std::string_view> && !std::is_base_of_v<String, T>;

class String {
 public:
  /// The shared buffer: this header, then the characters.
  class Data {
   public:
    void referencesInc() const noexcept { count_.increment(); }
    U32 referencesDec() const noexcept {
      const U32 left = count_.decrement();
      if (left == 0) freeData();
      return left;
    }
    U32 references() const noexcept { return count_.references(); }

    /// The same in every process. Worked out once for each buffer.
    U32 hash() const noexcept;

   private:
    friend class String;

    explicit Data(U32 capacity) : capacity_(capacity) {}
    static Ptr<Data> withCapacity(std::size_t capacity);
    void append(std::string_view text) noexcept;
    void freeData() const noexcept;
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }

    mutable CountWord count_;
    mutable U32 hash_ = 0;  // 0 while it is not known.
    U32 size_ = 0;
    const U32 capacity_;
  };

  class IteratorConst;
  using Iterator = IteratorConst;

  static constexpr std::size_t npos = std::string_view::npos;

  constexpr String() noexcept = default;
  String(std::string_view text) { *this += text; }
  String(const std::string& text) : String(std::string_view(text)) {}
  /// A null `text` is the empty text.
  String(const char* text) : String(viewOf(text)) {}
  String(const char* text, std::size_t length) : String(std::string_view(text, length)) {}
  explicit String(char character) : String(&character, 1) {}
  /// The part of the range that lies inside `text`.
  String(const String& text, std::size_t start, std::size_t length);

  bool empty() const noexcept { return !data_; }
  std::size_t size() const noexcept { return data_ ? data_->size_ : 0; }
  /// Never null.
  const char* charPtr() const noexcept { return data_ ? data_->text() : ""; }
  std::string_view view() const noexcept { return {charPtr(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  std::string stdString() const { return std::string(view()); }

  /// Null for the empty text.
  const Data* buffer() const noexcept { return data_.get(); }
  /// 0 for the empty text.
  U32 hash() const noexcept { return data_ ? data_->hash() : 0; }

  /// Where `character` first stands from `start` on, or npos.
  std::size_t pos(std::size_t start, char character) const { return view().find(character, start); }
  String substr(std::size_t start, std::size_t length = npos) const {
    return {*this, start, length};
  }

  IteratorConst begin() const;
  IteratorConst end() const;

  /// Raises the range error when the text would reach 4 GiB.
  String& operator+=(std::string_view text);
  String& operator+=(char character) { return merge(&character, 1); }
  String& merge(const char* text, std::size_t length) {
    return *this += std::string_view(text, length);
  }

  // Texts order by their bytes, taken as unsigned.
  friend bool operator==(const String& left, const String& right) noexcept {
    return left.data_ == right.data_ || left.view() == right.view();
  }
  friend std::strong_ordering operator<=>(const String& left, const String& right) noexcept {
    return left.view() <=> right.view();
  }
  template <PlainText Text>
  friend bool operator==(const String& left, const Text& right) noexcept {
    return left.view() == viewOf(right);
  }
  // Clang 14 does not find this one by reversing the one above.
  template <PlainText Text>
  friend bool operator==(const Text& left, const String& right) noexcept {
    return viewOf(left) == right.view();
  }
  template <PlainText Text>
  friend std::strong_ordering operator<=>(const String& left, const Text& right) noexcept {
    return left.view() <=> viewOf(right);
  }

  friend String operator+(String left, const String& right) { return std::move(left += right); }
  friend std::ostream& operator<<(std::ostream& out, const String& text);

 private:
  static std::string_view viewOf(const char* text) { return text ? text : ""; }
  static std::string_view viewOf(std::string_view text) { return text; }

  Ptr<Data> data_;
};

/// A position in a text, which the iterator keeps alive and unchanged.
class String::IteratorConst {
 public:
  IteratorConst() = default;
  IteratorConst(String text, std::size_t position) : text_(std::move(text)), position_(position) {}

  /// A zero byte at the end.
  char operator*() const { return text_.charPtr()[position_]; }
  /// Stops at the end.
  IteratorConst& operator+=(std::size_t count) {
    position_ += rest().substr(0, count).size();
    return *this;
  }
  IteratorConst& operator++() { return *this += 1; }
  bool operator==(const IteratorConst& other) const { return position_ == other.position_; }

  std::size_t position() const { return position_; }
  /// The text from here on.
  std::string_view rest() const { return text_.view().substr(position_); }

 private:
  String text_;
  std::size_t position_ = 0;
};

inline String::IteratorConst String::begin() const { return {*this, 0}; }
inline String::IteratorConst String::end() const { return {*this, size()}; }

/// A text that names something.
class Name : public String {
 public:
  using String::String;
  constexpr Name() noexcept = default;
  Name(const String& text) noexcept : String(text) {}
  Name(String&& text) noexcept : String(std::move(text)) {}
};

static_assert(sizeof(String) == sizeof(void*) && sizeof(Name) == sizeof(void*));

}  // namespace Kel
