// What the table code needs to know of a key type and a value type.
//
// A key is plain data, since it is read straight from stored bytes. It is an integer, or has
// `U32 hash() const`, `operator<` and `operator<<`; `K{}` is the empty key. A value has:
//
//     static constexpr U32 kMaxSerializedSize;
//     explicit V(K key);                                 // every other field at its default
//     K key() const;
//     U32 serializeLen() const;                          // at most kMaxSerializedSize
//     void serialize(void* out) const;                   // begins with the bytes of the key
//     U32 deserializeLen(const void* in, U32 length) const;  // 0 refuses the bytes as damaged
//     void deserialize(const void* in, U32 length);      // given only bytes that were not refused
//
// Neither `out` nor `in` is aligned. To adapt types that spell these differently, derive from Ops
// and hide the members concerned: the table code always names them through the type it was given.

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>

#include "Pelko/StoredForm.h"
#include "base/Hash.h"
#include "base/Text.h"
#include "base/Types.h"

namespace Pelko {

/// The operations of a table type, and the scratch space of one back end.
template <class K, class V>
class Ops {
  static_assert(std::is_trivially_copyable_v<K>, "a key is read straight from stored bytes");

 public:
  using Key = K;
  using Value = V;

  static constexpr U32 kMaxValueSize = V::kMaxSerializedSize;
  static_assert(kMaxValueSize >= sizeof(K), "a stored value begins with its key");

  Ops() = default;
  /// The copy has scratch space of its own.
  Ops(const Ops&) : Ops() {}
  Ops& operator=(const Ops&) = delete;

  static K key(const V& value) { return value.key(); }
  /// The key at the start of a serialised value of at least sizeof(K) bytes.
  static K storedKey(const void* stored) {
    std::array<std::byte, sizeof(K)> bytes;
    std::memcpy(bytes.data(), stored, sizeof(K));
    return std::bit_cast<K>(bytes);
  }
  /// The low bits choose the bucket. It must be the same in every process.
  static U32 hash(const K& key) {
    if constexpr (std::is_integral_v<K>) {
      // The product's best bits are its highest, which the reversal brings down to the low end.
      const U64 product = static_cast<U64>(key) * kGoldenRatio;
      return Dravo::Util::reverse(static_cast<U32>(product >> 32));
    } else {
      return key.hash();
    }
  }
  static bool less(const K& a, const K& b) { return a < b; }
  static bool equal(const K& a, const K& b) { return !(a < b) && !(b < a); }

  static U32 serializeLen(const V& value) { return value.serializeLen(); }
  static void serialize(const V& value, void* out) { value.serialize(out); }
  static bool wellFormed(const void* stored, U32 length) {
    return length >= sizeof(K) && defaultValue().deserializeLen(stored, length) != 0;
  }
  static void deserialize(V& value, const void* stored, U32 length) {
    value.deserialize(stored, length);
  }

  /// Recorded in the slot file; at most 63 characters.
  static std::string valueTypeName() { return Dravo::typeName<V>(); }
  static std::string keyText(const K& key) { return Dravo::concat(key); }
  /// A value without an operator<< prints as its key.
  static std::string valueText(const V& value) {
    if constexpr (requires(std::ostream & out) { operator<<(out, value); }) {
      return Dravo::concat(value);
    } else {
      return keyText(key(value));
    }
  }

  /// What a lookup returns for an absent key. It lasts as long as the process.
  static const V& defaultValue() {
    static const V* const value = new V(K{});
    return *value;
  }

  /// Holds the value that a lookup returned, until the next read.
  V& scratchValue() const { return *scratchValue_; }
  /// Room for kMaxValueSize bytes.
  std::byte* scratchBuffer() const { return scratchBuffer_.get(); }

 private:
  /// 2^64 divided by the golden ratio: multiplying by it spreads keys that differ in few bits.
  static constexpr U64 kGoldenRatio = 0x9e3779b97f4a7c15;

  // On the heap, because a value may take hundreds of kilobytes.
  const std::unique_ptr<V> scratchValue_ = std::make_unique<V>(K{});
  const std::unique_ptr<std::byte[]> scratchBuffer_ = std::make_unique<std::byte[]>(kMaxValueSize);
};

/// The operations `O`, for code that is compiled once for all table types.
template <class O>
inline constexpr StoredForm kStoredForm = {
    .keySize = sizeof(typename O::Key),
    .maxSize = O::kMaxValueSize,
    .hash = [](const void* stored) { return O::hash(O::storedKey(stored)); },
    .compare =
        [](const void* storedA, const void* storedB) {
          const auto a = O::storedKey(storedA);
          const auto b = O::storedKey(storedB);
          return O::less(a, b) ? -1 : O::less(b, a) ? 1 : 0;
        },
    .wellFormed = [](const void* stored, U32 length) { return O::wellFormed(stored, length); },
    .keyText = [](const void* stored) { return O::keyText(O::storedKey(stored)); },
    .valueText =
        [](const void* stored, U32 length) {
          const auto value = std::make_unique<typename O::Value>(O::defaultValue());
          O::deserialize(*value, stored, length);
          return O::valueText(*value);
        },
};

}  // namespace Pelko
