/*
 * Threads slots into sorted hash chains and fits the number of buckets to the entry count. Lookup,
 * insertion and iteration share one search, placeOf(), which yields the link to follow or change
 * rather than a slot. write() may end in grow() and remove() in shrink(); a move of the slots
 * themselves needs patch() before the chains are followed again. initialize() has to succeed
 * first, since buckets_ is null until then.
 */
#include "Pelko/shadow/ShadowHashMap.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/Exception.h"
#include "base/Hash.h"

namespace Pelko {
namespace {

/// Makes `link` lead to `slot`, which may be null.
void setLink(KeyShadowSlot*& link, KeyShadowSlot* slot) {
  link = slot;
  if (slot) slot->back = &link;
}

// A null back link marks the slot as outside the index, so its neighbours must have been relinked
// before.
void clearLinks(KeyShadowSlot& slot) {
  slot.next = nullptr;
  slot.back = nullptr;
}

std::uintptr_t addressOf(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

ShadowHashMap::ShadowHashMap(Dravo::Platform::DebugHandler& handler, const StoredForm& form,
                             const ShadowSlots& slots, Reader::Counters& counters,
                             SlotCounters& slotCounters)
    : Debuggable(handler),
      form_(form),
      slots_(slots),
      counters_(counters),
      slotCounters_(slotCounters) {
  counters_.members = 0;
}

bool ShadowHashMap::initialize() {
  buckets_ = bucketsMem_.attachAs<Link>(numBuckets());
  if (!buckets_) {
    DRAVO_TRACE(debugHandler(), 0, "ShadowHashMap::initialize() bucketsMem_.attachAs() failed");
    return false;
  }
  std::fill_n(buckets_, numBuckets(), nullptr);
  return true;
}

std::optional<U32> ShadowHashMap::write(U32 slotIndex) {
  KeyShadowSlot& slot = slots_[slotIndex];
  ++counters_.shadowIndexWrites;
  DRAVO_TRACE(debugHandler(), 8, "ShadowHashMap::write() slotIndex:", slotIndex,
              " key:", form_.keyText(slot.key()));
  // The store takes a changed key out before it writes the new one, so a slot still in use here
  // has the same key, and its place in the chain holds.
  if (slot.inUse()) {
    DRAVO_TRACE(debugHandler(), 8, "ShadowHashMap::write() no index update needed");
    return slotIndex;
  }

  slot.rhash = rhashOf(slot.key());
  const auto [link, found] = placeOf(slot.rhash, slot.key());
  KeyShadowSlot* const displaced = *link;
  setLink(slot.next, found ? displaced->next : displaced);
  setLink(*link, &slot);
  slotCounters_.occupy(slotIndex);

  if (found) {
    const U32 movedFrom = slots_.indexOf(*displaced);
    clearLinks(*displaced);
    slotCounters_.release(movedFrom);
    ++counters_.shadowMovedKeys;
    DRAVO_TRACE(debugHandler(), 8, "ShadowHashMap::write() value updated");
    return movedFrom;
  }

  DRAVO_TRACE(debugHandler(), 8, "ShadowHashMap::write() ",
              displaced                                 ? "value inserted"
              : link == &buckets_[bucketOf(slot.rhash)] ? "value inserted in fresh bucket"
                                                        : "add slot to end of chain");
  // Counted before growing: with 2 buckets the third new key makes 3 > 2 and doubles them to 4.
  if (++counters_.members > numBuckets()) grow();
  return std::nullopt;
}

bool ShadowHashMap::remove(U32 slotIndex) {
  KeyShadowSlot& slot = slots_[slotIndex];
  if (!slot.inUse()) {
    DRAVO_TRACE(debugHandler(), 9, "ShadowHashMap::remove() dead slot ", slotIndex);
    return false;
  }
  DRAVO_TRACE(debugHandler(), 8, "ShadowHashMap::remove() slot:", slotIndex,
              " prev->next:", slots_.indexOf(**slot.back),
              " next:", slot.next ? slots_.indexOf(*slot.next) : 0, " occupied:", counters_.members,
              " key:", form_.keyText(slot.key()));
  // The back link gives the link to change, be it a bucket or a neighbour's next, so no search
  // from the head is needed.
  setLink(*slot.back, slot.next);
  clearLinks(slot);
  slotCounters_.release(slotIndex);
  // 8 buckets shrink to 4 when the count falls to 2, and grow again only at 5 entries. Two buckets
  // are the least: with a factor of 0, bucketOf() would shift a 32-bit value by 32, which is
  // undefined.
  if (--counters_.members <= numBuckets() / 4 && bucketFactor_ > 1) shrink();
  return true;
}

void ShadowHashMap::patch(std::ptrdiff_t delta) {
  DRAVO_TRACE(debugHandler(), 5, "ShadowHashMap::patch() address offset is ", delta);
  for (U32 bucket = 0; bucket < numBuckets(); ++bucket) {
    if (!buckets_[bucket]) continue;
    DRAVO_TRACE(debugHandler(), 9, "ShadowHashMap::patch() Patching slots in bucket ", bucket);
    // Each link is corrected before it is followed, since the slot is no longer at its old
    // address. setLink() also renews the back link, which may point into the old array.
    for (Link* link = &buckets_[bucket]; *link; link = &(*link)->next) {
      // Added as numbers: the old address no longer belongs to any array.
      setLink(*link, reinterpret_cast<Link>(addressOf(*link) + delta));
    }
  }
  ++counters_.shadowPatches;
}

const KeyShadowSlot* ShadowHashMap::find(const void* key) const {
  const Place place = placeOf(rhashOf(key), key);
  return place.found ? *place.link : nullptr;
}

const KeyShadowSlot* ShadowHashMap::first(U32 bucket) const {
  for (; bucket < numBuckets(); ++bucket) {
    if (buckets_[bucket]) return buckets_[bucket];
  }
  return nullptr;
}

const KeyShadowSlot* ShadowHashMap::next(const void* key, const KeyShadowSlot* cursor) const {
  // The cursor may have been emptied or given another key since it was handed out, so both are
  // tested before its links are used.
  if (cursor && cursor->inUse() && form_.compare(cursor->key(), key) == 0) {
    return successor(*cursor);
  }
  ++counters_.shadowHintlessNexts;
  const U32 rhash = rhashOf(key);
  const auto [link, found] = placeOf(rhash, key);
  if (found) return successor(**link);
  // Without a hit the link already leads to the first slot after the key, or is null at the
  // chain's end, and the search goes on in the next bucket.
  return *link ? *link : first(bucketOf(rhash) + 1);
}

U32 ShadowHashMap::rhashOf(const void* key) const { return Dravo::Util::reverse(form_.hash(key)); }

ShadowHashMap::Place ShadowHashMap::placeOf(U32 rhash, const void* key) const {
  Link* link = &buckets_[bucketOf(rhash)];
  // A smaller rhash is passed over without comparing keys. For rhash 5 in a chain of 3, 5, 5, 9
  // only the two middle keys can be compared.
  for (; *link && (*link)->rhash <= rhash; link = &(*link)->next) {
    if ((*link)->rhash < rhash) continue;
    const int order = form_.compare((*link)->key(), key);
    if (order >= 0) return {link, order == 0};
  }
  return {link, false};
}

const KeyShadowSlot* ShadowHashMap::successor(const KeyShadowSlot& slot) const {
  return slot.next ? slot.next : first(bucketOf(slot.rhash) + 1);
}

void ShadowHashMap::grow() {
  const U32 oldCount = numBuckets();
  DRAVO_TRACE(debugHandler(), 2, "ShadowHashMap::grow() buckets growing from:", oldCount,
              " to:", 2 * oldCount);
  // The factor goes up only after the resize, so that an exception leaves the old bucket numbers
  // valid.
  resizeBuckets(oldCount, 2 * oldCount, "grow");
  ++bucketFactor_;

  // Downwards, so that the two new buckets never overwrite one that is still to be split.
  for (U32 bucket = oldCount; bucket-- > 0;) {
    const U32 lower = 2 * bucket;
    setLink(buckets_[lower], buckets_[bucket]);
    // As bucket 1 of 2 splits, rhash 0x90000000 goes to bucket 2 and 0xD0000000 to bucket 3.
    Link* cut = &buckets_[lower];
    while (*cut && bucketOf((*cut)->rhash) == lower) cut = &(*cut)->next;
    if (*cut) {
      DRAVO_TRACE(debugHandler(), 8, "ShadowHashMap::grow() splitting bucket ", bucket,
                  " to buckets ", lower, " and ", lower + 1);
    }
    setLink(buckets_[lower + 1], std::exchange(*cut, nullptr));
  }
  ++counters_.shadowBucketGrows;
}

void ShadowHashMap::shrink() {
  const U32 oldCount = numBuckets();
  --bucketFactor_;
  // Upwards, because bucket n is filled from 2n and 2n + 1, which no earlier step has overwritten:
  // of 8 buckets, 6 and 7 join in 3.
  for (U32 bucket = 0; bucket < numBuckets(); ++bucket) {
    KeyShadowSlot* const upper = buckets_[2 * bucket + 1];
    setLink(buckets_[bucket], buckets_[2 * bucket]);
    Link* end = &buckets_[bucket];
    while (*end) end = &(*end)->next;
    setLink(*end, upper);
  }

  resizeBuckets(oldCount, numBuckets(), "shrink");
  // The array may have moved from under the heads' back links.
  for (U32 bucket = 0; bucket < numBuckets(); ++bucket) setLink(buckets_[bucket], buckets_[bucket]);
  ++counters_.shadowBucketShrinks;
  DRAVO_TRACE(debugHandler(), 2, "ShadowHashMap::shrink() shrunk to numBuckets_:", numBuckets(),
              " bucketFactor_:", bucketFactor_);
}

// Replaces buckets_ only on success. The heads' back links may point into the old array
// afterwards, and the caller has to renew them.
void ShadowHashMap::resizeBuckets(U32 from, U32 to, const char* operation) {
  const std::uintptr_t oldAddress = addressOf(buckets_);
  void* const base = bucketsMem_.resize(to * sizeof(Link));
  if (!base) {
    Dravo::MemoryResourceException::throwException(
        "ShadowHashMap::", operation, "() failed to resize ", bucketsMem_.getFilename(), " from ",
        from, " to ", to, " buckets : ", bucketsMem_.errorText());
  }
  buckets_ = static_cast<Link*>(base);
  if (addressOf(base) != oldAddress) {
    DRAVO_TRACE(debugHandler(), 2, "ShadowHashMap::", operation, "() base address moved from 0x",
                Dravo::Hex(oldAddress), " to 0x", Dravo::Hex(addressOf(base)));
  }
}

}  // namespace Pelko
