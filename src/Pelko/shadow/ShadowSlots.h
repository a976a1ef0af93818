#pragma once

#include <cstddef>

#include "base/Types.h"
#include "platform/Mem/Mapping.h"

namespace Pelko {

/// The local mirror of one shared slot. The links belong to the index, ShadowHashMap; the bytes of
/// the key follow `rhash`, unaligned. A slot with null links is empty, as in fresh memory.
struct KeyShadowSlot {
  KeyShadowSlot* next;
  /// The link that leads here: a bucket, or the `next` of the slot before. Null outside the index.
  KeyShadowSlot** back;
  /// The key's hash with its bits reversed.
  U32 rhash;

  static constexpr std::size_t kKeyOffset = 2 * sizeof(void*) + sizeof(U32);

  bool inUse() const { return back != nullptr; }
  void* key() { return reinterpret_cast<std::byte*>(this) + kKeyOffset; }
  const void* key() const { return reinterpret_cast<const std::byte*>(this) + kKeyOffset; }
};

/// An array of KeyShadowSlot, for keys of a size known at run time, in one block of local memory.
class ShadowSlots {
 public:
  explicit ShadowSlots(U32 keySize);

  U32 size() const { return size_; }
  /// Null while the array is empty.
  const void* base() const { return base_; }

  KeyShadowSlot& operator[](U32 index) const {
    return *reinterpret_cast<KeyShadowSlot*>(base_ + index * stride_);
  }
  U32 indexOf(const KeyShadowSlot& slot) const {
    return static_cast<U32>((reinterpret_cast<const std::byte*>(&slot) - base_) / stride_);
  }

  /// Adds or cuts off empty slots, and returns by how many bytes that moved the remaining
  /// ones. Throws Dravo::MemoryResourceException, naming `operation`, with nothing changed.
  std::ptrdiff_t resize(U32 size, const char* operation);

 private:
  const std::size_t stride_;
  Mem::Local slotsMem_;
  std::byte* base_ = nullptr;
  U32 size_ = 0;
};

}  // namespace Pelko
