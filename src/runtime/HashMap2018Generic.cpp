/*
 * Finds, inserts and deletes nodes by a 32-bit hash: its top bits choose the bucket, and a sorted
 * array of hashes beside the nodes narrows down the slot. Nodes are constructed, compared and
 * destroyed through the operation table. For changes and iterators alike, placeOf() locates a key.
 * A block with one holder can be edited in place; otherwise assemble() builds its successor from
 * runs of nodes and blockIs() swaps it in. Iterators hold a reference to their block and compare
 * versions to learn whether their remembered place still counts.
 */
#include "runtime/HashMap2018Generic.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "runtime/Exception.h"

namespace Kel {
namespace {

// The buckets halve below one node in this many.
constexpr U32 kSparseBuckets = 2;

// The least of 1, 3, 7, 15, ... that holds `count` nodes.
U32 capacityFor(U32 count) { return std::bit_ceil(count + 1) - 1; }

// Of several equal hashes this gives the first, from which placeOf() compares keys. If all are
// smaller, the result is block.count.
U32 firstSlotFrom(const HashMap2018BucketHdr& block, U32 rhash) {
  const U32* const rhashes = block.rhashes();
  return static_cast<U32>(std::lower_bound(rhashes, rhashes + block.count, rhash) - rhashes);
}

// A new block that holds the nodes of `runs`; null if there are none.
HashMap2018BucketHdr* assemble(const HashMap2018VTable& vtable,
                               const HashMap2018NodeSourceColl& runs) {
  U32 count = 0;
  for (const auto& run : runs) count += run.count;
  if (count == 0) return nullptr;
  // This check and the allocation can throw, so both come before newBucketAssemble() moves any
  // node: a failed insertion leaves the old block intact.
  if (count > HashMap2018BucketHdr::kMaxCapacity) {
    throwRangeException("too many keys of a hash collection share one bucket");
  }

  auto* const block = HashMap2018BucketHdr::allocate(capacityFor(count), vtable.nodeSize);
  vtable.newBucketAssemble(block->capacity, block->node(0, vtable.nodeSize), runs);
  U32* rhashes = block->rhashes();
  for (const auto& run : runs) rhashes = std::copy_n(run.rhashes, run.count, rhashes);
  block->count = count;
  return block;
}

}  // namespace

HashMap2018LinkNodeBase* HashMap2018Generic::lookupNodeG(KeyAndRhash key) const {
  const Block* const block = empty() ? nullptr : buckets_[bucketIndex(key.rhash, log2Buckets_)];
  if (!block) return nullptr;
  const U32* const rhashes = block->rhashes();
  for (U32 slot = 0; slot < block->count; ++slot) {
    // A differing hash rules a node out without a call through the table. Different keys may share
    // a hash, so the key still decides.
    if (rhashes[slot] != key.rhash) continue;
    Node* const node = block->node(slot, vtable_.nodeSize);
    if (vtable_.keyEqualsNode(key.key, node)) return node;
  }
  return nullptr;
}

HashMap2018LinkNodeBase* HashMap2018Generic::nodeAfterG(KeyAndRhash key) const {
  Place place = placeOf(key.rhash, key.key, nullptr);
  // An absent key's slot is already that of the first node behind it, so only a present key is
  // stepped over.
  if (place.found) ++place.slot;
  return skipToNode(place) ? nodeAt(place) : nullptr;
}

void HashMap2018Generic::newMemberG(KeyAndRhash key, Node* node) {
  // Without buckets this compares 0 with 0 and makes the first one. At a load of 4, the fifth node
  // finds one bucket with four and doubles it. This must precede placeOf(), whose bucket number
  // depends on how many there are.
  if (size_ >= U64{bucketCount()} * vtable_.maxLoad) resize(buckets_ ? log2Buckets_ + 1 : 0);

  const auto [bucket, slot, found] = placeOf(key.rhash, key.key, nullptr);
  DRAVO_ASSERT(!found, "the key is taken");
  Block* const block = buckets_[bucket];
  const U32 count = bucketLength(bucket);
  const bool unshared = block && block->holders == 1;

  if (unshared && count < block->capacity) {
    // shift() begins by moving the last node up a slot, so it needs a node behind the new one. At
    // the end, constructing the node is enough.
    if (slot == count) {
      vtable_.place(block->node(slot, vtable_.nodeSize), node, true);
    } else {
      vtable_.shift(block->node(0, vtable_.nodeSize), node, count, slot, 1);
    }
    U32* const rhashes = block->rhashes();
    std::copy_backward(rhashes + slot, rhashes + count, rhashes + count + 1);
    rhashes[slot] = key.rhash;
    ++block->count;
  } else {
    Runs runs;
    // A full block without other holders gives its nodes up by move. One that an iterator holds is
    // copied, because the iterator still reads it.
    runs.add(run(block, 0, slot, unshared));
    runs.add({true, 1, node, &key.rhash});
    runs.add(run(block, slot, count, unshared));
    blockIs(bucket, assemble(vtable_, runs));
  }
  ++size_;
  ++version_;
}

bool HashMap2018Generic::deleteMemberG(KeyAndRhash key, Node* removed) {
  const Place place = placeOf(key.rhash, key.key, nullptr);
  if (!place.found) return false;
  Block* const block = buckets_[place.bucket];
  const U32 count = block->count;
  const bool unshared = block->holders == 1;

  // A bucket's last node takes the other branch even when unshared: both runs are then empty,
  // assemble() returns null, and the bucket is left without a block.
  if (unshared && count > 1) {
    vtable_.place(removed, nodeAt(place), true);
    vtable_.shift(block->node(0, vtable_.nodeSize), nullptr, count, place.slot, -1);
    U32* const rhashes = block->rhashes();
    std::copy(rhashes + place.slot + 1, rhashes + count, rhashes + place.slot);
    --block->count;
  } else {
    Runs runs;
    runs.add(run(block, 0, place.slot, false));
    runs.add(run(block, place.slot + 1, count, false));
    // This may throw, so it runs before anything has changed.
    Block* const rest = assemble(vtable_, runs);
    // A shared node is copied, to stay whole for the iterator that holds it. This must precede
    // blockIs(), which may free the block.
    vtable_.place(removed, nodeAt(place), unshared);
    blockIs(place.bucket, rest);
  }
  --size_;
  ++version_;

  // Eight buckets halve when the fourth node goes, leaving three. The resulting four double only
  // at 16 nodes, so alternating insertions and deletions do not resize each time.
  if (log2Buckets_ > 0 && size_ < bucketCount() / kSparseBuckets) halve();
  return true;
}

void HashMap2018Generic::emptyAllBuckets() noexcept {
  // A value's destructor may add another.
  while (buckets_) {
    const U32 count = bucketCount();
    // The array is detached and the counts reset before any node is destroyed, so what a
    // destructor adds goes into a new array, which the next round empties.
    const std::unique_ptr<Block*[]> buckets = std::move(buckets_);
    log2Buckets_ = 0;
    size_ = 0;
    ++version_;
    release(buckets.get(), count);
  }
}

// Where `node`'s key, or without a node `key`, is or belongs.
HashMap2018Generic::Place HashMap2018Generic::placeOf(U32 rhash, const void* key,
                                                      const Node* node) const {
  Place place{bucketIndex(rhash, log2Buckets_)};
  const Block* const block = buckets_ ? buckets_[place.bucket] : nullptr;
  if (!block) return place;

  place.slot = firstSlotFrom(*block, rhash);
  // Keys with equal hashes ascend. With keys 2 and 5 under one hash, 3 is greater than 2 and goes
  // on, then stops at 5 with found false: the slot where it belongs.
  for (; place.slot < block->count && block->rhashes()[place.slot] == rhash; ++place.slot) {
    const auto order = vtable_.compare(key, node, nodeAt(place));
    place.found = order == HashMap2018VTable::kEqual;
    if (order != HashMap2018VTable::kGreater) break;
  }
  return place;
}

// Moves `place` on to the first node from there; false if there is none.
bool HashMap2018Generic::skipToNode(Place& place) const {
  for (; place.bucket < bucketCount(); place = {place.bucket + 1}) {
    if (place.slot < bucketLength(place.bucket)) return true;
  }
  return false;
}

HashMap2018LinkNodeBase* HashMap2018Generic::nodeAt(const Place& place) const {
  return buckets_[place.bucket]->node(place.slot, vtable_.nodeSize);
}

HashMap2018NodeSourceColl::Run HashMap2018Generic::run(const Block* block, U32 begin, U32 end,
                                                       bool move) const {
  // The block is null for an empty bucket, so an empty range must return before touching it.
  if (begin == end) return {};
  return {move, static_cast<U16>(end - begin), block->node(begin, vtable_.nodeSize),
          block->rhashes() + begin};
}

void HashMap2018Generic::blockIs(U32 bucket, Block* block) {
  if (const Block* const old = std::exchange(buckets_[bucket], block)) vtable_.bktHdrRefDec(old);
}

void HashMap2018Generic::release(Block* const* blocks, U32 count) const noexcept {
  for (U32 i = 0; i < count; ++i) {
    if (blocks[i]) vtable_.bktHdrRefDec(blocks[i]);
  }
}

// The nodes that belong in `bucket` once there are 2^log2Buckets, twice or half as many as now.
HashMap2018NodeSourceColl HashMap2018Generic::runsFor(U32 bucket, U8 log2Buckets) const {
  Runs runs;
  if (log2Buckets < log2Buckets_) {
    // Neighbouring buckets cover adjacent hash ranges, so joining them in this order keeps the
    // hashes sorted.
    for (const U32 old : {2 * bucket, 2 * bucket + 1}) {
      runs.add(run(buckets_[old], 0, bucketLength(old), false));
    }
  } else if (const Block* const block = buckets_ ? buckets_[bucket / 2] : nullptr) {
    // Doubling splits a bucket at the least hash whose newly used bit is set. Going from two
    // buckets to four, new buckets 2 and 3 share old bucket 1, split at 3 << 30, or 0xC0000000.
    const U32 middle = firstSlotFrom(*block, (bucket | 1) << (32 - log2Buckets));
    runs.add(bucket % 2 == 0 ? run(block, 0, middle, false)
                             : run(block, middle, block->count, false));
  }
  return runs;
}

// Copies the nodes, so that a failure part of the way loses nothing.
void HashMap2018Generic::resize(U8 log2Buckets) {
  const U32 count = 1u << log2Buckets;
  auto buckets = std::make_unique<Block*[]>(count);
  try {
    for (U32 i = 0; i < count; ++i) buckets[i] = assemble(vtable_, runsFor(i, log2Buckets));
  } catch (...) {
    // Entries not yet built are still null, and release() skips them.
    release(buckets.get(), count);
    throw;
  }
  release(buckets_.get(), bucketCount());
  buckets_ = std::move(buckets);
  log2Buckets_ = log2Buckets;
  ++version_;
}

void HashMap2018Generic::halve() noexcept {
  try {
    resize(log2Buckets_ - 1);
  } catch (const std::exception&) {
    // Spare buckets do no harm, and the deletion that asked for fewer has succeeded.
  }
}

HashMap2018IteratorGeneric::HashMap2018IteratorGeneric(const HashMap2018Generic* map)
    : map_(map), vtable_(map ? &map->vtable_ : nullptr) {
  if (map_) moveTo({});
}

HashMap2018IteratorGeneric::HashMap2018IteratorGeneric(const HashMap2018Generic* map,
                                                       HashHelper::KeyAndRhash key)
    : map_(map), vtable_(map ? &map->vtable_ : nullptr) {
  if (map_) moveTo(map_->placeOf(key.rhash, key.key, nullptr));
}

HashMap2018IteratorGeneric& HashMap2018IteratorGeneric::operator=(
    const HashMap2018IteratorGeneric& other) {
  // Only iterators over one type of collection are assigned, but either may never have had one.
  if (other.vtable_) vtable_ = other.vtable_;
  map_ = other.map_;
  version_ = other.version_;
  place_ = other.place_;
  hold(other.block_, other.slot_);
  return *this;
}

void HashMap2018IteratorGeneric::advance() {
  Place place = currentPlace();
  // If the current node has been deleted, its place already belongs to the next one, and stepping
  // on would miss that.
  if (place.found) ++place.slot;
  moveTo(place);
}

HashMap2018LinkNodeBase* HashMap2018IteratorGeneric::currNodeNonStale() const {
  const Place place = currentPlace();
  return place.found ? map_->nodeAt(place) : nullptr;
}

HashMap2018Generic::Place HashMap2018IteratorGeneric::currentPlace() const {
  // An equal version makes a search needless. Otherwise the hash and key come from the held block,
  // which outlives a deletion, so the iterator must not be at the end.
  if (version_ == map_->version_) return {place_.bucket, place_.slot, true};
  return map_->placeOf(block_->rhashes()[slot_], nullptr, currNodeMaybeStale());
}

void HashMap2018IteratorGeneric::moveTo(Place place) {
  const bool atNode = map_->skipToNode(place);
  version_ = map_->version_;
  place_ = place;
  hold(atNode ? map_->buckets_[place.bucket] : nullptr, place.slot);
}

void HashMap2018IteratorGeneric::hold(const Block* block, U32 slot) {
  if (block == block_) {
    slot_ = slot;
    return;
  }
  // Four bits count up to 15 holders, such as the collection and 14 iterators. The next iterator
  // gets a block of its own, with its node in slot 0.
  if (block && block->holders == Block::kMaxHolders) {
    // The header can count no more holders: a copy of the one node serves as well.
    HashMap2018NodeSourceColl runs;
    runs.add({false, 1, block->node(slot, vtable_->nodeSize), block->rhashes() + slot});
    block = assemble(*vtable_, runs);
    slot = 0;
  } else if (block) {
    ++block->holders;
  }
  // The old block goes last: a value's destructor may change the collection again.
  slot_ = slot;
  if (const Block* const old = std::exchange(block_, block)) vtable_->bktHdrRefDec(old);
}

}  // namespace Kel
