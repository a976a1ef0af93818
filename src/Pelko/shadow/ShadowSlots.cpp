/*
 * Rounds the slot size up to the alignment and resizes the block, reporting its move so that the
 * index can repair its links.
 */
#include "Pelko/shadow/ShadowSlots.h"

#include <cstdint>

#include "base/Exception.h"

namespace Pelko {
namespace {

constexpr std::size_t strideFor(U32 keySize) {
  constexpr std::size_t kAlignment = alignof(KeyShadowSlot);
  // With 8-byte pointers the key starts at byte 20, so a 4-byte key gives 24 and a 5-byte key 32.
  return (KeyShadowSlot::kKeyOffset + keySize + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

ShadowSlots::ShadowSlots(U32 keySize) : stride_(strideFor(keySize)) {}

std::ptrdiff_t ShadowSlots::resize(U32 size, const char* operation) {
  auto* const base =
      static_cast<std::byte*>(slotsMem_.resize(Mem::multiplyOverflowCheck(size, stride_)));
  if (!base && size != 0) {
    Dravo::MemoryResourceException::throwException(operation, " failed to resize ",
                                                   slotsMem_.getFilename(), " from ", size_, " to ",
                                                   size, " slots - ", slotsMem_.errorText());
  }
  // Subtracted as numbers, because the old block may be gone. From or to an empty array there are
  // no slots to repair, hence 0.
  const std::ptrdiff_t moved =
      base && base_ ? reinterpret_cast<std::intptr_t>(base) - reinterpret_cast<std::intptr_t>(base_)
                    : 0;
  base_ = base;
  size_ = size;
  return moved;
}

}  // namespace Pelko
