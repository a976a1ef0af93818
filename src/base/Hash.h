#pragma once

#include <cstddef>

#include "base/Types.h"

namespace Dravo::Util {

/// Hash of a range of bytes. Unseeded: it is stored in files that processes share.
[[gnu::pure]] U32 hash(const void* data, std::size_t length);

/// Bit i becomes bit 31 - i.
constexpr U32 reverse(U32 word) {
  word = (word >> 1 & 0x55555555) | (word & 0x55555555) << 1;
  word = (word >> 2 & 0x33333333) | (word & 0x33333333) << 2;
  word = (word >> 4 & 0x0f0f0f0f) | (word & 0x0f0f0f0f) << 4;
  return __builtin_bswap32(word);
}

}  // namespace Dravo::Util
