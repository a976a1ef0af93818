// The part of the bucketed hash collection that does not depend on the node's type.
//
// 1. The buckets, one after another, hold the nodes in the order of HashOrder.h. An empty bucket
//    has no block.
// 2. A block that an iterator holds is replaced, not changed, so the iterator's node outlives its
//    deletion from the collection.
// 3. The version changes whenever a node comes, goes or moves.
// 4. A deleted node is destroyed only once the collection is whole again, so a value's destructor
//    may use it.

#pragma once

#include <memory>
#include <type_traits>

#include "base/Types.h"
#include "runtime/HashMap2018Bucket.h"
#include "runtime/HashOrder.h"
#include "runtime/LiveHashMap.h"
#include "runtime/String.h"

namespace Kel {

namespace HashHelper {

/// A key as the generic part takes it. It borrows the key.
struct KeyAndRhash {
  const void* key;
  U32 rhash;
};

/// Multiplying by 2^32 over the golden ratio brings every bit of `hash` to bear on the top bits,
/// which choose the bucket; so numbers in any stride spread evenly.
constexpr U32 spread(U32 hash) { return hash * 0x9e3779b9; }

/// For a text, a number, an enumeration or a value with a hash().
template <class Key>
KeyAndRhash keyAndRhash(const Key& key) {
  if constexpr (std::is_base_of_v<String, Key>) {
    return {&key, bitReverse(key.hash())};
  } else if constexpr (std::is_integral_v<Key> || std::is_enum_v<Key>) {
    const U64 number = static_cast<U64>(key);
    return {&key, spread(static_cast<U32>(number ^ number >> 32))};
  } else {
    return {&key, spread(key.hash())};
  }
}

}  // namespace HashHelper

class HashMap2018Generic : public LiveHashMap {
 public:
  U32 size() const { return size_; }
  bool empty() const { return size_ == 0; }
  U32 version() const { return version_; }

  void emptyAllBuckets() noexcept;

  U32 bucketCount() const final { return buckets_ ? 1u << log2Buckets_ : 0; }
  U32 bucketLength(U32 bucket) const final {
    return buckets_[bucket] ? buckets_[bucket]->count : 0;
  }

 protected:
  using Node = HashMap2018LinkNodeBase;
  using KeyAndRhash = HashHelper::KeyAndRhash;

  explicit HashMap2018Generic(const HashMap2018VTable& vtable) : vtable_(vtable) {}
  ~HashMap2018Generic() { emptyAllBuckets(); }

  /// Null when the key is absent.
  Node* lookupNodeG(KeyAndRhash key) const;
  /// The first node behind `key`, whether or not that is present; null at the end.
  Node* nodeAfterG(KeyAndRhash key) const;
  /// Moves `node` in. Its key must be absent.
  void newMemberG(KeyAndRhash key, Node* node);
  /// If the key is present, constructs its node in the raw memory `removed` and returns true.
  bool deleteMemberG(KeyAndRhash key, Node* removed);

 private:
  friend class HashMap2018IteratorGeneric;
  using Block = HashMap2018BucketHdr;
  using Runs = HashMap2018NodeSourceColl;

  /// A slot, or the place behind a bucket's last node.
  struct Place {
    U32 bucket = 0;
    U32 slot = 0;
    bool found = false;
  };

  Place placeOf(U32 rhash, const void* key, const Node* node) const;
  bool skipToNode(Place& place) const;
  Node* nodeAt(const Place& place) const;

  Runs::Run run(const Block* block, U32 begin, U32 end, bool move) const;
  void blockIs(U32 bucket, Block* block);
  void release(Block* const* blocks, U32 count) const noexcept;

  Runs runsFor(U32 bucket, U8 log2Buckets) const;
  void resize(U8 log2Buckets);
  void halve() noexcept;

  const HashMap2018VTable& vtable_;
  std::unique_ptr<Block*[]> buckets_;
  U32 version_ = 0;
  U32 size_ = 0;
  U8 log2Buckets_ = 0;
};

/// Visits once every node that stays in the collection throughout, whatever else comes and goes. It
/// must not be advanced after the collection's end of life.
class HashMap2018IteratorGeneric {
 public:
  explicit operator bool() const { return block_ != nullptr; }
  void advance();

 protected:
  using Node = HashMap2018LinkNodeBase;

  /// At the first node; at the end for a null collection.
  explicit HashMap2018IteratorGeneric(const HashMap2018Generic* map);
  /// At `key`, or behind the place where it would be.
  HashMap2018IteratorGeneric(const HashMap2018Generic* map, HashHelper::KeyAndRhash key);
  HashMap2018IteratorGeneric(const HashMap2018IteratorGeneric& other) { *this = other; }
  HashMap2018IteratorGeneric& operator=(const HashMap2018IteratorGeneric& other);
  ~HashMap2018IteratorGeneric() { hold(nullptr, 0); }

  /// The node as the iterator found it, even if it has been deleted since.
  Node* currNodeMaybeStale() const { return block_->node(slot_, vtable_->nodeSize); }
  /// The node that the collection has under the current key now, or null.
  Node* currNodeNonStale() const;

 private:
  using Block = HashMap2018BucketHdr;
  using Place = HashMap2018Generic::Place;

  Place currentPlace() const;
  void moveTo(Place place);
  void hold(const Block* block, U32 slot);

  const HashMap2018Generic* map_ = nullptr;
  const HashMap2018VTable* vtable_ = nullptr;
  U32 version_ = 0;
  Place place_;  // In the collection at `version_`.
  const Block* block_ = nullptr;
  U32 slot_ = 0;  // In `block_`.
};

}  // namespace Kel
