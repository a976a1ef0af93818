// A value type for tests of tables.

#pragma once

#include <array>
#include <cstring>
#include <iosfwd>

#include "base/Types.h"

namespace Test {

/// A value that checks itself. Its length, and every byte after its key and version, follow from
/// those two, so a torn or misplaced copy is not whole(). Its lengths span many slab files.
class Sample {
 public:
  static constexpr U32 kMinSerializedSize = 16;
  static constexpr U32 kMaxSerializedSize = 640;

  /// Version 0 is as short as can be.
  explicit Sample(U64 key, U64 version = 0);

  U64 key() const { return words_[0]; }
  U64 version() const { return words_[1]; }
  bool whole() const { return *this == Sample(key(), version()); }

  U32 serializeLen() const { return length_; }
  void serialize(void* out) const { std::memcpy(out, words_.data(), length_); }
  U32 deserializeLen(const void*, U32 length) const {
    return length >= kMinSerializedSize && length <= kMaxSerializedSize ? length : 0;
  }
  void deserialize(const void* in, U32 length) {
    length_ = length;
    std::memcpy(words_.data(), in, length);
  }

  bool operator==(const Sample& other) const {
    return length_ == other.length_ && !std::memcmp(words_.data(), other.words_.data(), length_);
  }

 private:
  U32 length_;
  std::array<U64, kMaxSerializedSize / sizeof(U64)> words_{};
};

std::ostream& operator<<(std::ostream& out, const Sample& sample);

}  // namespace Test
