/*
 * Widens the kernel's filter for this process's core dumps.
 */
#include "base/CoreDump.h"

#include <cstdlib>

#include "base/File.h"
#include "base/Text.h"

namespace Dravo::Util {

void includeShmemInCore() {
  constexpr char kFilter[] = "/proc/self/coredump_filter";
  constexpr U64 kAnonymousShared = 1 << 1;
  constexpr U64 kFileBackedShared = 1 << 3;
  const auto filter = readFile(kFilter);
  if (!filter) return;
  // The kernel prints the mask in hexadecimal without a prefix. Bits already set are kept: 33
  // becomes 0x3b.
  const U64 present = std::strtoull(filter->c_str(), nullptr, 16);
  writeFile(kFilter, concat("0x", Hex(present | kAnonymousShared | kFileBackedShared)));
}

}  // namespace Dravo::Util
