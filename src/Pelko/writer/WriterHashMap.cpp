/*
 * Finds, iterates over and resizes the hash chains of a table. Each bucket heads a run of linked
 * slots, and the last link of a run names the next bucket, so the runs form one path through the
 * table. find() and lookup() share search(); next() follows the caller's hint while it holds and
 * searches otherwise, and goes on to first() when a run ends. Resizing only rewrites links,
 * splitting or joining runs, and publishes the new bucket count at a point where both counts lead
 * to every key.
 */
#include "Pelko/writer/WriterHashMap.h"

#include "Pelko/writer/Validator.h"
#include "base/Exception.h"
#include "base/Hash.h"

namespace Pelko {

using Corruption = Dravo::CorruptionDetectedException;
using Dravo::Util::reverse;

namespace {

// A resize visits the slots in an order that the processor cannot guess, so it asks for those of
// the bucket this far ahead.
constexpr U32 kPrefetchDistance = 16;

template <class... Values>
[[noreturn, gnu::cold]] void throwDamage(const char* operation, const Values&... text) {
  Corruption::throwException("WriterHashMap::", operation, "() ", text...);
}

}  // namespace

// The type, counters and slots are kept as references, so they must outlive the map.
WriterHashMap::WriterHashMap(Dravo::Platform::DebugHandler& handler, const RootPath& rootPath,
                             const MapDescriptor& descriptor, const TableType& type,
                             Writer::Counters& counters, const SlotWriterTable& slots)
    : Debuggable(handler),
      type_(type),
      counters_(counters),
      slots_(slots),
      shrinkBuckets_(descriptor.shrinkBuckets),
      buckets_(handler, rootPath, counters, descriptor.local) {}

// What walks check.

inline void WriterHashMap::countHop(const char* operation, U32& hops) const {
  // A chain without a cycle passes each slot at most once, so with a capacity of 8 the ninth hop
  // proves a cycle.
  if (++hops <= slots_.capacity()) return;
  throwDamage(operation, "hash chain cycle detected, slotCount:", hops,
              " capacity:", slots_.capacity());
}

// The state is tested before the key is read, so that a slot off the chains is not taken for an
// entry. Hashing the key again exposes a link that strays into another bucket's run. The hash is
// returned with the visit for verifyRhash().
inline WriterHashMap::Visit WriterHashMap::visit(const char* operation, U32 index,
                                                 U32 bucket) const {
  Slot& slot = slots_[index];
  if (!(slot.state & Slot::OCCUPIED)) {
    throwDamage(operation, "slot: ", index, " not marked as occupied");
  }
  const void* const key = slots_.keyOf(slot);
  const U32 hash = type_.hash(key);
  if (buckets_.bucketOf(hash) != bucket) {
    throwDamage(operation, "corrupt key detected, slot: ", index);
  }
  return {index, slot, key, hash};
}

// order() compares the stored rhash and endOfRun() tests its bits, so a wrong one would misplace
// its slot or split a run at the wrong link, even with an intact key.
void WriterHashMap::verifyRhash(const char* operation, const Visit& visit) const {
  if (reverse(visit.hash) == visit.slot.rhash) return;
  throwDamage(operation, "corrupt rhash detected, slot: ", visit.index,
              " slot.rhash:", Dravo::Hex(visit.slot.rhash),
              " rhash:", Dravo::Hex(reverse(visit.hash)));
}

// Buckets follow each other in the order of their reversed bits, which is how growBuckets() links
// them: two go 0, 1 and four go 0, 2, 1, 3.
void WriterHashMap::verifyNextBucket(U32 bucket, U32 nextBucket) const {
  const U32 numBuckets = buckets_.numBuckets();
  // The last bucket has no successor: iteration would start over, and never end.
  if (SlotLink::toBucket(nextBucket) == terminatorOf(bucket, numBuckets)) return;
  throwDamage("verifyNextBucket", "has bucket: ", bucket, " with next bucket: ", nextBucket,
              " and numBuckets: ", numBuckets);
}

// The highest number has all its bits set, so it also comes last in reversed order: bucket 7 of 8.
void WriterHashMap::verifyLastBucket(const char* operation, U32 bucket) const {
  if (bucket == buckets_.numBuckets() - 1) return;
  throwDamage(operation, "thinks we've reached the end of the table, but we're in bucket ", bucket,
              " when there are numBuckets: ", buckets_.numBuckets());
}

// Finding a key.

// Negative, zero or positive as (rhash, key) sorts before, at or after the visited slot.
inline int WriterHashMap::order(U32 rhash, const void* key, const Visit& visit) const {
  if (rhash != visit.slot.rhash) return rhash < visit.slot.rhash ? -1 : 1;
  return type_.compare(key, visit.key);
}

// Stops at the first slot that does not sort before the key, so an absent key costs no walk to the
// end of the run, and `prev` is the link where it belongs. With 4 buckets, hash 10 (rhash
// 0x50000000) falls in bucket 2; it passes rhash 0x40000000 and stops at 0x60000000, not found,
// with `prev` the link of the slot it passed.
template <class OnStep>
WriterHashMap::Position WriterHashMap::search(const char* operation, const void* key,
                                              OnStep onStep) const {
  const U32 hash = type_.hash(key);
  const U32 bucket = buckets_.bucketOf(hash);
  SlotLink* prev = buckets_[bucket];
  for (U32 hops = 0; !SlotLink::isTerminator(prev->ref); onStep(*prev)) {
    countHop(operation, hops);
    const Visit here = visit(operation, prev->ref, bucket);
    const int side = order(reverse(hash), key, here);
    if (side <= 0) return {prev, &here.slot.link, hash, bucket, side == 0};
    prev = &here.slot.link;
  }
  // The run ended, or was empty, in which case this is the bucket's own link.
  return {prev, prev, hash, bucket, false};
}

WriterHashMap::Position WriterHashMap::find(const void* key) const {
  const Position at = search("find", key, [&](const SlotLink& link) {
    DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::find() ", type_.keyText(key),
                " next curr:", SlotLink::indexOf(link.ref));
  });
  DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::find() ", type_.keyText(key),
              at.found ? " found curr:" : " not found curr:", at.slot(), " next:", at.nextSlot());
  return at;
}

bool WriterHashMap::lookup(const void* key, void* value, void* buffer) const {
  const Position at = search("lookup", key, [](const SlotLink&) {});
  if (!at.found) {
    DRAVO_TRACE(debugHandler(), 8, "WriterHashMap::lookup() ", type_.keyText(key),
                " not found bucket:", at.bucket);
    return false;
  }
  slots_.getSlotValue(at.slot(), value, buffer);
  DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::lookup() ", slots_.valueText(at.slot()),
              " found bucket:", at.bucket, " slot:", at.slot());
  return true;
}

// Iteration.

void WriterHashMap::deliver(const Visit& visit, U32 bucket, void* value, IterHint& hint) const {
  // The validator may throw, and so it comes first; the hint is replaced last and still names the
  // previous entry if either call before it throws.
  if (validator_) validator_->markOccupied(visit.index);
  slots_.copySlotValue(visit.index, value);
  hint = {visit.slot.state, visit.index, bucket};
}

// An empty bucket's link is itself a terminator, so the loop hops from bucket to bucket until it
// meets a slot or the table's end. With 4 empty buckets it goes 0, 2, 1, 3 in three moves; a
// fourth would mean a cycle.
bool WriterHashMap::first(U32 bucket, void* value, IterHint& hint) const {
  U32 ref = buckets_[bucket]->ref;
  for (U32 moves = 1; SlotLink::isTerminator(ref) && ref != SlotLink::kEnd; ++moves) {
    if (moves >= buckets_.numBuckets()) {
      throwDamage("first", "has bucket cycle detected, bucketCount: ", moves,
                  " numBuckets: ", buckets_.numBuckets());
    }
    verifyNextBucket(bucket, SlotLink::indexOf(ref));
    bucket = SlotLink::indexOf(ref);
    ref = buckets_[bucket]->ref;
  }
  if (ref == SlotLink::kEnd) {
    verifyLastBucket("first", bucket);
    DRAVO_TRACE(debugHandler(), 8, "WriterHashMap::first() none found!");
    return false;
  }

  // Tested ahead of visit() so that the message can name the bucket too.
  if (!(slots_[ref].state & Slot::OCCUPIED)) {
    throwDamage("first", "slot: ", ref, " from bucket: ", bucket, " not marked as occupied");
  }
  const Visit found = visit("first", ref, bucket);
  if (validator_) verifyRhash("first", found);
  deliver(found, bucket, value, hint);
  DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::first() ", slots_.valueText(ref),
              " found at bucket ", bucket);
  return true;
}

// Damage met on the hinted path is not reported at once: the search starts again from the key's
// own bucket, and if the damage is real and on its way, it throws from there.
bool WriterHashMap::next(const void* key, void* value, IterHint& hint) const {
  try {
    if (hintHolds(key, hint)) return nextByHint(key, value, hint);
  } catch (const Corruption& error) {
    // A hint from before a resize names the wrong bucket, which looks just like damage.
    DRAVO_TRACE(debugHandler(), 5,
                "WriterHashMap::next() saw exception in fast path: ", error.msg(),
                ". This might be okay, dropping to slow path to find out");
  }
  ++counters_.nextSlowPath;
  return nextBySearch(key, value, hint);
}

bool WriterHashMap::hintHolds(const void* key, const IterHint& hint) const {
  // The ranges come first because the hint may be older than a shrink, and its numbers index the
  // tables below.
  if (hint.slot >= slots_.capacity() || hint.bucket >= buckets_.numBuckets()) return false;
  const Slot& slot = slots_[hint.slot];
  // The state alone proves nothing: it starts over in a slot that was cut off and grown again.
  return slot.state == hint.state && (slot.state & Slot::OCCUPIED) &&
         type_.compare(key, slots_.keyOf(slot)) == 0;
}

bool WriterHashMap::nextByHint(const void* key, void* value, IterHint& hint) const {
  const Slot& hinted = slots_[hint.slot];
  const U32 ref = hinted.link.ref;
  if (ref == SlotLink::kEnd) return nextAfterRun(key, hint.bucket, ref, 8, value, hint);
  if (SlotLink::isTerminator(ref)) {
    verifyNextBucket(hint.bucket, SlotLink::indexOf(ref));
    DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::next() ", type_.keyText(key), " next bucket ",
                SlotLink::indexOf(ref), " using ", hint);
    return first(SlotLink::indexOf(ref), value, hint);
  }

  // The expected bucket is worked out from the key, since the hint's may predate a resize. An
  // outdated hint.bucket is passed on until the run ends, where the check of its successor fails
  // and next() searches instead.
  const Visit found = visit("next", ref, buckets_.bucketOf(type_.hash(key)));
  if (validator_) {
    verifyRhash("next", found);
    // find() would miss a key that is out of place, and write() would then store it twice.
    if (order(hinted.rhash, key, found) >= 0)
      throwDamage("next", "slot: ", ref, " is out of order");
  }
  // deliver() overwrites the hint, and the trace below shows the one that was used.
  const IterHint used = hint;
  deliver(found, hint.bucket, value, hint);
  DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::next() ", type_.keyText(key), " success ",
              slots_.valueText(ref), " using ", used, ", saving new slot hint ", ref);
  return true;
}

bool WriterHashMap::nextBySearch(const void* key, void* value, IterHint& hint) const {
  const U32 hash = type_.hash(key);
  const U32 bucket = buckets_.bucketOf(hash);
  U32 ref = buckets_[bucket]->ref;
  U32 hops = 0;
  while (!SlotLink::isTerminator(ref)) {
    countHop("next", hops);
    const Visit here = visit("next", ref, bucket);
    DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::next() ", type_.keyText(key), " comparing slot ",
                ref, " ", type_.keyText(here.key));
    // Strictly after: the key's own slot is passed over if present, and an absent key yields the
    // entry that would follow it.
    if (order(reverse(hash), key, here) < 0) {
      verifyRhash("next", here);
      deliver(here, bucket, value, hint);
      DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::next() ", type_.keyText(key), " success ",
                  slots_.valueText(ref));
      return true;
    }
    ref = here.slot.link.ref;
    DRAVO_TRACE(debugHandler(), 9, "WriterHashMap::next() ", type_.keyText(key), " next slot ",
                SlotLink::indexOf(ref), " success ", type_.keyText(here.key));
  }
  return nextAfterRun(key, bucket, ref, hops == 0 ? 8 : 9, value, hint);
}

bool WriterHashMap::nextAfterRun(const void* key, U32 bucket, U32 terminator, int traceLevel,
                                 void* value, IterHint& hint) const {
  if (terminator == SlotLink::kEnd) {
    // An end link in any other bucket would silently cut the iteration short.
    verifyLastBucket("next", bucket);
    DRAVO_TRACE(debugHandler(), 8, "WriterHashMap::next() ", type_.keyText(key), " failed");
    return false;
  }
  const U32 nextBucket = SlotLink::indexOf(terminator);
  verifyNextBucket(bucket, nextBucket);
  DRAVO_TRACE(debugHandler(), traceLevel, "WriterHashMap::next() ", type_.keyText(key),
              " next bucket ", nextBucket);
  return first(nextBucket, value, hint);
}

// Resizing. No entry moves, and after each store every key can be reached from its bucket under
// the old count and under the new.

// The first link of the run that ends it, or that leads to a slot whose rhash has `stopBit`.
SlotLink& WriterHashMap::endOfRun(const char* operation, U32 bucket, U32 stopBit) const {
  if (const U32 ahead = bucket + kPrefetchDistance; ahead < buckets_.numBuckets()) {
    slots_.prefetch(buckets_[ahead]->ref);
  }
  SlotLink* link = buckets_[bucket];
  for (U32 hops = 0; !SlotLink::isTerminator(link->ref);) {
    countHop(operation, hops);
    Slot& slot = slots_[link->ref];
    // A `stopBit` of 0 matches no slot, so the walk then goes on to the terminator.
    if (slot.rhash & stopBit) break;
    link = &slot.link;
  }
  return *link;
}

// Doubling makes one more hash bit count. From 4 to 8 buckets, bucket 2 keeps hash 2 (rhash
// 0x40000000) and gives hash 6 (rhash 0x60000000) to bucket 6, since reverse(4) is 0x20000000. The
// file grows first, because that step can fail.
void WriterHashMap::growBuckets() {
  const U32 half = buckets_.numBuckets();
  DRAVO_TRACE(debugHandler(), 2, "WriterHashMap::growBuckets() growing from: ", half,
              " to: ", 2 * half);
  buckets_.resize(2 * half);

  // The keys that go to the new bucket sort last in their run, so each run splits at one link.
  const auto splitOf = [&](U32 bucket) -> SlotLink& {
    return endOfRun("growBuckets", bucket, reverse(half));
  };
  // New buckets point into the middle of the still whole runs, or copy the terminator if no key
  // moves. This must precede the new count, under which lookups start from them.
  for (U32 bucket = 0; bucket < half; ++bucket) {
    buckets_[bucket + half]->setRefAtomic(splitOf(bucket).ref);
  }
  buckets_.publishNumBuckets(2 * half);
  // Only now may the old runs be cut, as the new buckets already hold what follows. No link has
  // changed since the first pass, so the same split is found again.
  for (U32 bucket = 0; bucket < half; ++bucket) {
    splitOf(bucket).setRefAtomic(SlotLink::toBucket(bucket + half));
  }
}

void WriterHashMap::shrinkBuckets() {
  const U32 half = buckets_.numBuckets() / 2;
  for (U32 bucket = 0; bucket < half; ++bucket) {
    // The end link named bucket + half; it now takes over what that bucket points at, be it a slot
    // or a terminator. The joined run stays sorted and ends with the right successor: from 4
    // buckets to 2, bucket 0 runs on through 2 and then names 1.
    endOfRun("shrinkBuckets", bucket, 0).setRefAtomic(buckets_[bucket + half]->ref);
  }
  // The upper buckets stay filled until the smaller count is out, and only then is their part of
  // the file given up.
  buckets_.publishNumBuckets(half);
  buckets_.resize(half);
  DRAVO_TRACE(debugHandler(), 2, "WriterHashMap::shrinkBuckets() shrunk to numBuckets: ", half,
              " shrinkBuckets_:", shrinkBuckets_);
}

}  // namespace Pelko
