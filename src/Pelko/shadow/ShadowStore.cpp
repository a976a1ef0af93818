/*
 * Mirrors the writer's slots one at a time: doSlot() reads a slot into cache_, compares it with
 * the key held locally, updates the index and then runs the callback. Meanwhile locate() answers
 * for that key from cache_; other keys are found through the index, and their shared value is read
 * with readValue(). The array grows when a slot beyond its end is named, and may shrink after a
 * slot was emptied.
 */
#include "Pelko/shadow/ShadowStore.h"

#include <cstring>

#include "Pelko/shadow/ShadowCore.h"
#include "base/Exception.h"

namespace Pelko {
namespace {

/// The local array shrinks in steps no finer than this: about the values that fit into a page.
U32 shrinkGranule(U32 maxValueSize) {
  constexpr U64 kHeaderOverhead = 212;
  constexpr U64 kEntryOverhead = 20;
  const U64 header = maxValueSize + kHeaderOverhead;
  const U64 entry = maxValueSize + kEntryOverhead;
  // With a page of 4096 bytes and a maxValueSize of 80 this gives (4096 - 292) / 100 = 38. The
  // test keeps the unsigned subtraction from wrapping.
  return Mem::pageSize_ > header ? static_cast<U32>((Mem::pageSize_ - header) / entry) : 0;
}

/// Sets a variable for the length of a scope, and then back to its type's default.
template <class T>
class SetFor {
 public:
  SetFor(T& variable, T value) : variable_(variable) { variable_ = value; }
  SetFor(const SetFor&) = delete;
  // Runs also if the callback throws, so that cache_ does not go on answering lookups. For Holds
  // the default is zero, which is nothing.
  ~SetFor() { variable_ = T{}; }

 private:
  T& variable_;
};

}  // namespace

ShadowStore::KeyShadowCache::KeyShadowCache(const StoredForm& form)
    : storedForm(new std::byte[form.maxSize]), absentKey(new std::byte[form.keySize]) {}

ShadowStore::ShadowStore(ShadowCore& shadow, const StoredForm& form)
    : Debuggable(shadow.debugHandler()),
      form_(form),
      reader_(shadow.reader()),
      conquer_(shadow.conquer()),
      counters_(shadow.counters()),
      slotCounters_(shrinkGranule(form.maxSize)),
      slots_(form.keySize),
      index_(debugHandler(), form, slots_, counters_, slotCounters_),
      cache_(form),
      notifyOnFlush_(shadow.notifyOnFlush()),
      currentAnchor_(&reader_.cacheVersionAnchor()) {}

bool ShadowStore::initialize() {
  // A second run would clear the buckets while slots are still linked to them.
  if (!initialized_) initialized_ = index_.initialize();
  return initialized_;
}

void ShadowStore::flush() {
  // Cleared first, so that locate() finds no key from within a callback, not even one still to be
  // removed.
  initialized_ = false;
  for (U32 slotIndex = 0; slotIndex < numSlots(); ++slotIndex) {
    const KeyShadowSlot& slot = slots_[slotIndex];
    if (!slot.inUse()) continue;
    DRAVO_TRACE(debugHandler(), 9, "ShadowStore::flush() slotIndex ", slotIndex,
                " key: ", form_.keyText(slot.key()));
    index_.remove(slotIndex);
    if (notifyOnFlush_) keyRemoved(slot.key());
  }
  shrink(0);
}

// Applying a slot.

bool ShadowStore::doSlot(U32 slotIndex, U64 sequence, bool resync) {
  // True also for a slot that the table does not have: its notification is dealt with. Only false
  // leaves the slot to be applied again.
  if (slotIndex >= numSlots() && !reach(slotIndex)) return true;

  const bool present = readSlot(slotIndex, resync);
  const KeyShadowSlot& slot = slots_[slotIndex];
  if (!present && !slot.inUse()) return true;
  // If slot 7 held A and now holds B, A is removed before B is written. Had A already been read in
  // slot 9, index_.write(9) would have emptied slot 7, and no removal would be reported.
  const bool losesKey =
      slot.inUse() && (!present || form_.compare(slot.key(), cache_.storedForm.get()) != 0);

  if (sequence != kNoSequence) {
    // The key may have moved. If so, the notification of its new slot is ahead of the one that has
    // replaced this one, and waiting for them spares the key a removal that never happened.
    if (losesKey && !conquer_.validateNotif()) {
      DRAVO_TRACE(debugHandler(), 5, "ShadowStore::doSlot() failed because sequence:", sequence,
                  " may have been tombstoned");
      // The index is unchanged and counters_.sequence has not advanced, so the slot can be applied
      // again later.
      return false;
    }
    counters_.sequence = sequence;
  }

  if (losesKey) removeKey(slotIndex);
  // The removal callback may have detached the shadow. The array may then be empty, and writing to
  // the slot would reach outside it.
  if (!initialized_) return true;
  if (present) {
    writeKey(slotIndex, resync);
  } else {
    tryShrink();
  }
  return true;
}

// A slot that cannot be read counts as empty.
bool ShadowStore::readSlot(U32 slotIndex, bool resync) {
  Length length;
  bool readOk = true;
  try {
    length = reader_.getValue(slotIndex, cache_.storedForm.get());
  } catch (const Dravo::CorruptionDetectedException&) {
    readOk = false;
  }
  cache_.storedLength = length.value_or(0);
  // The cached value keeps its anchor in the second one, because locate() clears the first.
  reader_.secondVersionAnchor() = length ? reader_.cacheVersionAnchor() : Mem::VersionAnchor{};
  DRAVO_TRACE(debugHandler(), 9, "ShadowStore::doSlot() updated: ", readOk, " compare: ", resync,
              " slotIndex:", slotIndex, length ? " found" : " not found");
  return length.has_value();
}

void ShadowStore::removeKey(U32 slotIndex) {
  // The slot's own bytes are gone if the callback detaches the shadow and flush() drops the array.
  std::memcpy(cache_.absentKey.get(), slots_[slotIndex].key(), form_.keySize);
  index_.remove(slotIndex);
  const SetFor caching(cache_.holds, KeyShadowCache::Holds::absentKey);
  keyRemoved(cache_.absentKey.get());
}

void ShadowStore::writeKey(U32 slotIndex, bool resync) {
  // The index hashes and compares the key in the slot, so the key has to be there before write().
  std::memcpy(slots_[slotIndex].key(), cache_.storedForm.get(), form_.keySize);
  const std::optional<U32> previous = index_.write(slotIndex);
  const SetFor caching(cache_.holds, KeyShadowCache::Holds::storedForm);
  keyWritten({slotIndex, previous, resync, cache_.storedForm.get(), cache_.storedLength});
}

// Lookups and iteration.

ShadowStore::Location ShadowStore::locate(const void* key) const {
  // Cleared, so that a key that is not found does not leave the anchor of an earlier lookup
  // behind.
  currentAnchor_ = &(reader_.cacheVersionAnchor() = {});
  if (!initialized_) return {};

  if (cache_.holds != KeyShadowCache::Holds::nothing) {
    const bool present = cache_.holds == KeyShadowCache::Holds::storedForm;
    if (form_.compare(key, (present ? cache_.storedForm : cache_.absentKey).get()) == 0) {
      ++counters_.shadowCacheHits;
      if (!present) return {};
      currentAnchor_ = &reader_.secondVersionAnchor();
      return {.storedForm = cache_.storedForm.get(), .storedLength = cache_.storedLength};
    }
    ++counters_.shadowCacheMisses;
  }
  return {.slot = index_.find(key)};
}

ShadowStore::Length ShadowStore::directLookup(const void* key, void* buffer) const {
  currentAnchor_ = &reader_.cacheVersionAnchor();
  return reader_.lookup(key, form_.hash(key), buffer);
}

const KeyShadowSlot* ShadowStore::firstSlot(U32 bucket) const {
  return initialized_ ? index_.first(bucket) : nullptr;
}

const KeyShadowSlot* ShadowStore::slotAfter(const void* key, const IterHint& hint) const {
  if (!initialized_) return nullptr;
  // The hint may be from before a shrink, so its range is tested here; whether the slot still
  // holds the key is tested in next().
  if (hint.slot < numSlots()) return index_.next(key, &slots_[hint.slot]);
  ++counters_.shadowHintlessNexts;
  return index_.next(key, nullptr);
}

ShadowStore::Length ShadowStore::readValue(const KeyShadowSlot& slot, void* buffer) const {
  const Length length = reader_.safeValue(indexOf(slot), buffer);
  // The writer may have reused the slot for another key before its notification was applied. That
  // value must not pass for this key's, so its anchor is dropped as well.
  if (!length || form_.compare(buffer, slot.key()) == 0) return length;
  ++counters_.shadowKeyMismatches;
  reader_.cacheVersionAnchor() = {};
  return std::nullopt;
}

ShadowStore::Length ShadowStore::readFrom(const KeyShadowSlot* slot, void* buffer,
                                          IterHint& hint) const {
  for (; slot; slot = index_.next(slot->key(), slot)) {
    if (const Length length = readValue(*slot, buffer)) {
      hint.slot = indexOf(*slot);
      return length;
    }
  }
  return std::nullopt;
}

// The size of the array.

bool ShadowStore::reach(U32 slotIndex) {
  if (const U32 shared = reader_.sharedCapacity(); slotIndex >= shared) {
    DRAVO_TRACE(debugHandler(), 5,
                "ShadowStore::doSlot() skip growing of shadow table to accomodate slotIndex:",
                slotIndex, " because shared memory has shrunk to ", shared, " slots");
    return false;
  }
  if (grow(slotIndex)) return true;
  DRAVO_TRACE(debugHandler(), 5,
              "ShadowStore::doSlot() discarding notification for slotIndex:", slotIndex);
  return false;
}

// To the slots that the reader has mapped. A file vouches for those, unlike for a mere index.
bool ShadowStore::grow(U32 slotIndex) {
  DRAVO_TRACE(debugHandler(), 5, "ShadowStore::grow() for slotIndex:", slotIndex);
  reader_.doResize();
  const U32 capacity = reader_.capacity();
  if (slotIndex >= capacity) {
    DRAVO_TRACE(debugHandler(), 5,
                "ShadowStore::grow() complete. Never learned of slotIndex:", slotIndex,
                " so it is safe to ignore.");
    return false;
  }
  DRAVO_TRACE(debugHandler(), 2, "ShadowStore::grow() resize shadow slots from ", numSlots(),
              " to ", capacity, " due to out of range slot ", slotIndex);
  // Called before the resize here but after it in shrink(), so that the announced count is never
  // below the size of the array, even if the resize throws.
  numSlotsIs(capacity);
  resize(capacity, "ShadowStore::grow()");
  ++counters_.shadowGrows;
  DRAVO_TRACE(debugHandler(), 5, "ShadowStore::grow() complete.");
  return true;
}

void ShadowStore::tryShrink() {
  if (counters_.members > numSlots() / 4) return;
  const U64 target = slotCounters_.largestOccupied();
  if (target >= numSlots()) return;
  DRAVO_TRACE(debugHandler(), 5,
              "ShadowStore::tryShrink() shadow slot occupancy <= 25% and can shrink to ", target,
              " slots.");
  // While the writer's table is larger than the target, the array might soon have to grow again.
  // With 64 local slots, 16 members and a target of 24, a shared capacity of 32 keeps the array,
  // and one of 24 lets it shrink. A target of 0 is not held back.
  if (const U32 shared = reader_.sharedCapacity(); target != 0 && target < shared) {
    DRAVO_TRACE(debugHandler(), 5, "ShadowStore::tryShrink() skip shrinking of shadow table to ",
                target, " slots because shared memory has grown to ", shared, " slots");
    return;
  }
  shrink(static_cast<U32>(target));
}

// The slots that go must be empty.
void ShadowStore::shrink(U32 newNumSlots) {
  DRAVO_TRACE(debugHandler(), 5, "ShadowStore::shrink() newNumSlots:", newNumSlots);
  DRAVO_TRACE(debugHandler(), 2, "ShadowStore::shrink() resize shadow slots from ", numSlots(),
              " to ", newNumSlots);
  resize(newNumSlots, "ShadowStore::shrink()");
  numSlotsIs(newNumSlots);
  ++counters_.shadowShrinks;
  DRAVO_TRACE(debugHandler(), 5, "ShadowStore::shrink() complete.");
}

void ShadowStore::resize(U32 newNumSlots, const char* operation) {
  const std::ptrdiff_t moved = slots_.resize(newNumSlots, operation);
  DRAVO_TRACE(debugHandler(), 5, operation, " Passed resize ", newNumSlots, " and got ",
              slots_.base(), " back.");
  // Buckets and links hold addresses of slots, so the index must not be used between the move and
  // this call.
  if (moved != 0) index_.patch(moved);
}

}  // namespace Pelko
