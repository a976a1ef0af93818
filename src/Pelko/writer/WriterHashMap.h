#pragma once

#include "Pelko/writer/SlotWriter.h"
#include "platform/Pelko/BucketTable.h"
#include "platform/Pelko/IterHint.h"

namespace Pelko {

class Validator;

/// The writer's view of the chains (see SlotLink.h). Between operations:
///
/// 1. The run of bucket b holds the OCCUPIED slots whose hash ends in b, in order of (rhash, key).
/// 2. It ends in a link that names the successor of b, or for the last bucket the table's end.
/// 3. There are at least as many buckets as entries, unless the bucket file could not grow.
///
/// Every walk checks what it passes and is bounded by the number of slots, so damage shows as a
/// CorruptionDetectedException. Keys and values are passed by address, as in TableType.
class WriterHashMap : public Dravo::Debuggable {
 public:
  /// Where a key is, or belongs. The addresses hold until the slot or the bucket file is remapped.
  struct Position {
    /// The link that leads to the key's slot, or that is to.
    SlotLink* prev;
    /// The link of the slot that `prev` leads to; `prev` itself at the end of a run.
    SlotLink* curr;
    U32 hash;
    U32 bucket;
    bool found;

    U32 slot() const { return SlotLink::indexOf(prev->ref); }
    U32 nextSlot() const { return SlotLink::indexOf(curr->ref); }
  };

  WriterHashMap(Dravo::Platform::DebugHandler& handler, const RootPath& rootPath,
                const MapDescriptor& descriptor, const TableType& type, Writer::Counters& counters,
                const SlotWriterTable& slots);

  BucketWriterTable& buckets() { return buckets_; }
  const BucketWriterTable& buckets() const { return buckets_; }

  Position find(const void* key) const;
  /// As SlotWriterTable::getSlotValue(); false, with nothing filled, for an absent key.
  bool lookup(const void* key, void* value, void* buffer) const;

  /// The first entry at or after `bucket`, or the one after `key`, present or not. A null `value`
  /// only has the stored one checked.
  bool first(U32 bucket, void* value, IterHint& hint) const;
  bool next(const void* key, void* value, IterHint& hint) const;

  /// While one is set, iteration checks more and reports each slot to it.
  void validatorIs(Validator* validator) { validator_ = validator; }

  /// Doubles the buckets if there are more entries. Throws MemoryResourceException, with nothing
  /// changed, if their file cannot grow.
  void maybeGrowBuckets() {
    if (slots_.members() > buckets_.numBuckets()) [[unlikely]]
      growBuckets();
  }
  /// Halves them if there are more than four for each entry.
  void maybeShrinkBuckets() {
    if (shrinkBuckets_ && slots_.members() < buckets_.numBuckets() / 4) [[unlikely]]
      shrinkBuckets();
  }

 private:
  using Slot = SlotTable::Slot;

  /// A slot that a walk has reached.
  struct Visit {
    U32 index;
    Slot& slot;
    const void* key;
    U32 hash;
  };

  Visit visit(const char* operation, U32 index, U32 bucket) const;
  int order(U32 rhash, const void* key, const Visit& visit) const;
  template <class OnStep>
  Position search(const char* operation, const void* key, OnStep onStep) const;

  bool hintHolds(const void* key, const IterHint& hint) const;
  bool nextByHint(const void* key, void* value, IterHint& hint) const;
  bool nextBySearch(const void* key, void* value, IterHint& hint) const;
  bool nextAfterRun(const void* key, U32 bucket, U32 terminator, int traceLevel, void* value,
                    IterHint& hint) const;
  void deliver(const Visit& visit, U32 bucket, void* value, IterHint& hint) const;

  void growBuckets();
  void shrinkBuckets();
  SlotLink& endOfRun(const char* operation, U32 bucket, U32 stopBit) const;

  void countHop(const char* operation, U32& hops) const;
  void verifyRhash(const char* operation, const Visit& visit) const;
  void verifyNextBucket(U32 bucket, U32 nextBucket) const;
  void verifyLastBucket(const char* operation, U32 bucket) const;

  const TableType& type_;
  Writer::Counters& counters_;
  const SlotWriterTable& slots_;
  const bool shrinkBuckets_;
  BucketWriterTable buckets_;
  Validator* validator_ = nullptr;
};

}  // namespace Pelko
