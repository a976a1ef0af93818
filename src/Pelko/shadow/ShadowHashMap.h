// The local index of a shadow store: a hash table whose chains run through the store's own slots,
// so that an entry costs no allocation.
//
// 1. A slot lies in the bucket named by the top bits of its rhash, and no key is indexed twice.
// 2. A chain is sorted by (rhash, key). Walking the buckets upwards therefore gives the same order
//    at any bucket count, doubling cuts each chain once and halving joins neighbours.
// 3. A slot's `back` is the address of the link that leads to it.
// 4. There are at least as many buckets as entries, and either two or fewer than four per entry.
//
// If the bucket memory cannot be resized, Dravo::MemoryResourceException leaves write() or
// remove() after the entry was added or removed. Only the fourth rule then suffers.

#pragma once

#include <cstddef>
#include <optional>

#include "Pelko/StoredForm.h"
#include "Pelko/shadow/ShadowSlots.h"
#include "Pelko/shadow/SlotCounters.h"
#include "base/DebugHandler.h"
#include "platform/Mem/Mapping.h"
#include "platform/Pelko/Counters.h"

namespace Pelko {

class ShadowHashMap : public Dravo::Debuggable {
 public:
  /// Keeps the entry count in `counters.members`, and `slotCounters` current.
  ShadowHashMap(Dravo::Platform::DebugHandler& handler, const StoredForm& form,
                const ShadowSlots& slots, Reader::Counters& counters, SlotCounters& slotCounters);

  /// False if there is no memory for the first buckets.
  bool initialize();

  /// Indexes the slot under the key it holds; if it is in the index already, then under that key.
  /// Returns the slot that had the key until now, if any: the same one, or another that is empty
  /// from here on.
  std::optional<U32> write(U32 slotIndex);
  /// False if the slot was not in the index.
  bool remove(U32 slotIndex);
  /// Repairs every link after the slot array has moved by `delta` bytes.
  void patch(std::ptrdiff_t delta);

  /// The slot that holds `key`, or null.
  const KeyShadowSlot* find(const void* key) const;
  /// The first slot in `bucket` or a later one, or null.
  const KeyShadowSlot* first(U32 bucket) const;
  /// The first slot after `key`, which need not be indexed, or null. A `cursor` that holds the key
  /// saves the search; any other is ignored.
  const KeyShadowSlot* next(const void* key, const KeyShadowSlot* cursor) const;

  U32 numBuckets() const { return U32{1} << bucketFactor_; }
  std::size_t mappedSize() const { return bucketsMem_.mappedSize(); }

 private:
  using Link = KeyShadowSlot*;

  /// Where a key is or belongs: `link` leads to the first slot that does not sort before it.
  struct Place {
    Link* link;
    bool found;
  };

  U32 rhashOf(const void* key) const;
  U32 bucketOf(U32 rhash) const { return rhash >> (32 - bucketFactor_); }
  Place placeOf(U32 rhash, const void* key) const;
  const KeyShadowSlot* successor(const KeyShadowSlot& slot) const;

  void grow();
  void shrink();
  void resizeBuckets(U32 from, U32 to, const char* operation);

  const StoredForm& form_;
  const ShadowSlots& slots_;
  Reader::Counters& counters_;
  SlotCounters& slotCounters_;
  /// log2 of the bucket count.
  U32 bucketFactor_ = 1;
  Link* buckets_ = nullptr;
  Mem::Local bucketsMem_;
};

}  // namespace Pelko
