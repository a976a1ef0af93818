#include "support/Sample.h"

#include <ostream>

#include "base/Hash.h"

namespace Test {

Sample::Sample(U64 key, U64 version) : length_(kMinSerializedSize), words_{key, version} {
  if (version == 0) return;
  const U32 seed = Dravo::Util::hash(words_.data(), kMinSerializedSize);
  // Mostly short, so that a few slab files grow large while the others stay small.
  length_ += seed / 4 % (seed % 4 ? 48 : kMaxSerializedSize - kMinSerializedSize + 1);
  U64* const words = words_.data();
  for (U32 i = 2; i * sizeof(U64) < length_; ++i) words[i] = U64{seed} * 0x100000001 + i;
}

std::ostream& operator<<(std::ostream& out, const Sample& sample) {
  return out << "Sample(" << sample.key() << ", " << sample.version() << ")";
}

}  // namespace Test
