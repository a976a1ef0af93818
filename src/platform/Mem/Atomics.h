// Words in memory that one writer shares with readers in other processes.
//
// A store releases and a load acquires: whoever loads a word sees everything that the writer did
// before storing it. Stores made through these functions therefore reach readers in program order.
// On x86-64 they are ordinary moves that the compiler may not merge or reorder.

#pragma once

#include <atomic>
#include <bit>
#include <iosfwd>

#include "base/Types.h"

namespace Mem {
namespace Atomics {

/// Whether 64-bit words are atomic without a lock, which no other process would know of.
constexpr bool checkCpuSupport() { return std::atomic_ref<U64>::is_always_lock_free; }

// The loads never write, so the casts are safe on a read-only mapping.
inline U32 load32(const U32& word) {
  return std::atomic_ref(const_cast<U32&>(word)).load(std::memory_order_acquire);
}
inline U64 load64(const U64& word) {
  return std::atomic_ref(const_cast<U64&>(word)).load(std::memory_order_acquire);
}
inline void store32(U32& word, U32 value) {
  std::atomic_ref(word).store(value, std::memory_order_release);
}
inline void store64(U64& word, U64 value) {
  std::atomic_ref(word).store(value, std::memory_order_release);
}

/// One atomic load of a structure of two 32-bit halves.
template <class Pair>
Pair loadPair(const Pair& pair) {
  return std::atomic_ref(const_cast<Pair&>(pair)).load(std::memory_order_acquire);
}
template <class Pair>
void storePair(Pair& pair, const Pair& value) {
  std::atomic_ref(pair).store(value, std::memory_order_release);
}

/// Reader: between copying data and loading its version again. Pairs with overwriteFence().
inline void recheckFence() { std::atomic_thread_fence(std::memory_order_acquire); }

/// Writer: between moving a version on and overwriting, with plain stores, what it guarded. A
/// reader that copied any of the new bytes then finds the new version after its recheckFence().
inline void overwriteFence() { std::atomic_thread_fence(std::memory_order_release); }

}  // namespace Atomics

static_assert(std::endian::native == std::endian::little, "shared files are little-endian");

/// A published count. Its version tells a reader that the count changed, even if it changed back.
struct alignas(8) VerU32 {
  U32 version = 0;
  U32 value = 0;

  /// Both halves as of one moment.
  VerU32 load() const { return Atomics::loadPair(*this); }
  U32 loadVersion() const { return load().version; }
  /// Writer only: stores {version + 1, newValue} as one word.
  void publish(U32 newValue) { Atomics::storePair(*this, {version + 1, newValue}); }

  bool operator==(const VerU32&) const = default;
};

/// Prints "1f:128": the version in hexadecimal, the value in decimal.
std::ostream& operator<<(std::ostream& out, const VerU32& word);

}  // namespace Mem
