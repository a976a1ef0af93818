/*
 * Obtains and frees a bucket's single block, whose header sits behind the hash words, so free()
 * must be given rhashes(), not the header.
 */
#include "runtime/HashMap2018Bucket.h"

#include <cstdlib>

namespace Kel {
namespace {

constinit AllocTrackTypeInfo* bucketHeaderTypeInfo_ = nullptr;

}  // namespace

HashMap2018BucketHdr* HashMap2018BucketHdr::allocate(U32 capacity, U32 nodeSize) {
  constexpr std::size_t kHeaderSize = sizeof(HashMap2018BucketHdr);
  // With capacity 3, 12 bytes of hashes and the 4-byte header put the nodes at offset 16.
  void* const block = std::malloc(kHeaderSize + capacity * (sizeof(U32) + nodeSize));
  if (!block) throw std::bad_alloc();
  AllocTrackTypeInfo::trackAllocation(&bucketHeaderTypeInfo_, typeid(HashMap2018BucketHdr),
                                      kHeaderSize);
  return new (static_cast<U32*>(block) + capacity) HashMap2018BucketHdr{1, capacity, 0};
}

void HashMap2018BucketHdr::deallocate() const noexcept {
  AllocTrackTypeInfo::trackDeallocation(bucketHeaderTypeInfo_);
  std::free(rhashes());
}

}  // namespace Kel
