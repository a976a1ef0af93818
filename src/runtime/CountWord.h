// The reference-count word of counted objects and of shared text buffers.
//
//   bits 0-28  the number of references
//   bit  29    notifications are switched on
//   bit  30    the object is being disposed of
//   bit  31    the object is marked for deletion
//
// 1. A word starts at one reference, which belongs to whoever created the object.
// 2. Nothing refers to the object once the bits under kCountMask are zero. Bit 30 is among them, so
//    references taken and dropped during disposal never find zero a second time.

#pragma once

#include "base/Types.h"

namespace Kel {

/// Holds the process-wide choice between plain and atomic count changes.
struct VFPtrInterface {
  /// Set it before a second thread may touch a counted object. It is read at every change, and it
  /// protects the count words only, not the objects around them.
  static bool threadSafePointers_;
};

class CountWord {
 public:
  static constexpr U32 kReferences = 0x1fffffff;
  static constexpr U32 kNotificationActive = 1u << 29;
  static constexpr U32 kDisposing = 1u << 30;
  static constexpr U32 kMarkedForDeletion = 1u << 31;
  static constexpr U32 kCountMask = kReferences | kDisposing;

  CountWord() = default;
  CountWord(const CountWord&) = delete;
  CountWord& operator=(const CountWord&) = delete;

  void increment() noexcept { add(1); }

  /// Returns the bits left under kCountMask. Exactly one caller sees zero.
  U32 decrement() noexcept { return add(~0u) & kCountMask; }

  /// Acquire: pairs with add(), so a holder that finds itself alone also sees all that the earlier
  /// holders did.
  U32 value() const noexcept { return __atomic_load_n(&word_, __ATOMIC_ACQUIRE); }

  U32 references() const noexcept { return value() & kReferences; }
  bool flag(U32 bit) const noexcept { return (value() & bit) != 0; }

  void flagIs(U32 bit, bool on) noexcept {
    if (!VFPtrInterface::threadSafePointers_) {
      word_ = on ? word_ | bit : word_ & ~bit;
    } else if (on) {
      __atomic_fetch_or(&word_, bit, __ATOMIC_SEQ_CST);
    } else {
      __atomic_fetch_and(&word_, ~bit, __ATOMIC_SEQ_CST);
    }
  }

 private:
  U32 add(U32 delta) noexcept {
    if (!VFPtrInterface::threadSafePointers_) return word_ += delta;
    // Sequentially consistent, like every change of the word: each holder's release pairs with the
    // last one, whose thread destroys the object.
    return __atomic_add_fetch(&word_, delta, __ATOMIC_SEQ_CST);
  }

  U32 word_ = 1;
};

static_assert(sizeof(CountWord) == 4);
static_assert(CountWord::kCountMask == 0x5fffffff);

}  // namespace Kel
