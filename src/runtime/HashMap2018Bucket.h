// A bucket of the bucketed hash collection, and the typed operations on it.
//
// A bucket is one block from malloc():
//
//   U32 rhash[capacity] | header | Node node[capacity]
//
// 1. The live nodes fill the first slots, in the order of HashOrder.h.
// 2. The capacity is odd, which leaves the nodes aligned to 8 bytes.
// 3. The collection and the iterators standing in a block each hold a reference to it. Nodes enter
//    and leave a block only while the collection is its one holder.

#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "base/Assert.h"
#include "base/Types.h"
#include "runtime/AllocTrack.h"

namespace Kel {

/// A node of a type that only the operation table knows.
struct HashMap2018LinkNodeBase;

struct HashMap2018BucketHdr {
  static constexpr U32 kMaxHolders = (1 << 4) - 1;
  static constexpr U32 kMaxCapacity = (1 << 14) - 1;
  static constexpr std::size_t kNodeAlignment = 8;

  /// An empty block with one holder. Its header is counted in the allocation records.
  static HashMap2018BucketHdr* allocate(U32 capacity, U32 nodeSize);
  /// Frees a block whose nodes have been destroyed.
  void deallocate() const noexcept;

  /// Drops a reference; true if others remain.
  bool bktHdrRefDecHelper() const noexcept { return --holders != 0; }

  U32* rhashes() const { return reinterpret_cast<U32*>(self()) - capacity; }
  HashMap2018LinkNodeBase* node(U32 slot, U32 nodeSize) const {
    char* const nodes = reinterpret_cast<char*>(self() + 1);
    return reinterpret_cast<HashMap2018LinkNodeBase*>(nodes + std::size_t{slot} * nodeSize);
  }

  mutable U32 holders : 4;
  U32 capacity : 14;
  U32 count : 14;

 private:
  HashMap2018BucketHdr* self() const { return const_cast<HashMap2018BucketHdr*>(this); }
};

static_assert(sizeof(HashMap2018BucketHdr) == 4);

/// The runs of nodes from which a new block is put together.
struct HashMap2018NodeSourceColl {
  struct Run {
    bool move;
    U16 count;
    HashMap2018LinkNodeBase* nodes;
    const U32* rhashes;
  };

  /// Leaves an empty run out.
  void add(const Run& run) {
    if (run.count != 0) runs[size++] = run;
  }
  const Run* begin() const { return runs; }
  const Run* end() const { return runs + size; }

  U8 size = 0;
  Run runs[3] = {};  // At most: the nodes before a new one, that one, and those behind it.
};

/// All that depends on the type of a collection's nodes. No operation throws.
struct HashMap2018VTable {
  using Node = HashMap2018LinkNodeBase;
  enum Order { kEqual = 0, kLess = 1, kGreater = 2 };

  template <class T, class Key>
  struct Impl;

  /// The mean bucket length above which the buckets double.
  U32 maxLoad;
  U32 nodeSize;

  /// Drops a reference to a block, and with the last one destroys it.
  void (*bktHdrRefDec)(const HashMap2018BucketHdr* header);
  bool (*keyEqualsNode)(const void* key, const Node* node);
  /// Constructs a node in raw memory, unless `destination` is null.
  void (*place)(Node* destination, Node* source, bool move);
  /// Among `count` live nodes: with `slotsToShift` 1, moves `node` in before the one at `position`;
  /// with -k, removes the k nodes from `position` on.
  void (*shift)(Node* nodes, Node* node, U16 count, U16 position, S32 slotsToShift);
  /// Fills a new block from `runs`, and counts its slots in the allocation records.
  void (*newBucketAssemble)(U16 capacity, Node* destination, const HashMap2018NodeSourceColl& runs);
  /// Orders a's key, or without a `key`, against b's.
  Order (*compare)(const void* key, const Node* a, const Node* b);
};

/// The operations for nodes of type T: a {key, value} pair, or a pointer to an object whose
/// fwkKey() is the key.
template <class T, class Key>
struct HashMap2018VTable::Impl {
  static decltype(auto) keyOf(const T& node) {
    if constexpr (requires { node.key; }) {
      return (node.key);
    } else {
      return node->fwkKey();
    }
  }

  static void bktHdrRefDec(const HashMap2018BucketHdr* header) noexcept {
    if (header->bktHdrRefDecHelper()) return;
    AllocTrackTypeInfo::trackDeallocation(slots_.record, header->capacity);
    destroy(typed(header->node(0, sizeof(T))), header->count);
    header->deallocate();
  }

  static bool keyEqualsNode(const void* key, const Node* node) noexcept {
    return *static_cast<const Key*>(key) == keyOf(*typed(node));
  }

  static void place(Node* destination, Node* source, bool move) noexcept {
    if (destination) construct(typed(destination), *typed(source), move);
  }

  static void shift(Node* nodes, Node* node, U16 count, U16 position, S32 slotsToShift) noexcept {
    T* const slot = typed(nodes);
    if (slotsToShift < 0) {
      const int gap = -slotsToShift;
      for (int i = position + gap; i < count; ++i) slot[i - gap] = std::move(slot[i]);
      destroy(slot + count - gap, gap);
      return;
    }
    DRAVO_ASSERT(slotsToShift == 1);
    construct(slot + count, slot[count - 1], true);
    for (int i = count - 1; i > position; --i) slot[i] = std::move(slot[i - 1]);
    if (typed(node) != slot + position) slot[position] = std::move(*typed(node));
  }

  static void newBucketAssemble(U16 capacity, Node* destination,
                                const HashMap2018NodeSourceColl& runs) noexcept {
    AllocTrackTypeInfo::trackAllocation(&slots_.record, typeid(T), sizeof(U32) + sizeof(T),
                                        capacity);
    T* slot = typed(destination);
    for (const auto& run : runs) {
      for (U16 i = 0; i < run.count; ++i) construct(slot++, typed(run.nodes)[i], run.move);
    }
  }

  static Order compare(const void* key, const Node* a, const Node* b) noexcept {
    return a ? order(keyOf(*typed(a)), keyOf(*typed(b)))
             : order(*static_cast<const Key*>(key), keyOf(*typed(b)));
  }

  static constexpr HashMap2018VTable table() {
    static_assert(alignof(T) <= HashMap2018BucketHdr::kNodeAlignment);
    return {4, sizeof(T), bktHdrRefDec, keyEqualsNode, place, shift, newBucketAssemble, compare};
  }

 private:
  static T* typed(const Node* node) { return reinterpret_cast<T*>(const_cast<Node*>(node)); }

  static void construct(T* slot, T& source, bool move) {
    if (move) {
      ::new (slot) T(std::move(source));
    } else {
      ::new (slot) T(std::as_const(source));
    }
  }

  static void destroy(T* nodes, int count) {
    for (int i = 0; i < count; ++i) nodes[i].~T();
  }

  static Order order(const Key& left, const Key& right) {
    if (left == right) return kEqual;
    if constexpr (std::is_enum_v<Key>) {
      using Signed = std::make_signed_t<Key>;
      return static_cast<Signed>(left) < static_cast<Signed>(right) ? kLess : kGreater;
    } else {
      return left < right ? kLess : kGreater;
    }
  }

  static inline AllocTrackSlot<T> slots_;
};

}  // namespace Kel
