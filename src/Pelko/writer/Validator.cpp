/*
 * Checks that the slots, buckets and notification queue of an attached table agree with each
 * other, changing none of them. The headers come first, since the walks rely on them. Then the
 * hash map is walked through its chains, and it reports the slots it meets to markOccupied(),
 * which marks each slot and the queue position of its notification. The free list is walked next,
 * and the two counts must add up to the capacity. The queue comes last, because it is judged by
 * the positions marked before. Damage is reported either by returning false or by throwing, and
 * validate() turns both into false.
 */
#include "Pelko/writer/Validator.h"

#include <utility>

#include "Plint/Reject.h"

namespace Pelko {

using Corruption = Dravo::CorruptionDetectedException;
using Slot = SlotTable::Slot;

// The slot marks are sized by the capacity at this moment, so the table must be attached already.
// They are set but not cleared again, so one Validator serves for one validate(); a second run
// would take slots for duplicates.
Validator::Validator(const RootPath& rootPath, const SlotWriterTable& slots, WriterHashMap& hashMap,
                     const ConquerWriter& conquer)
    : Debuggable(slots.debugHandler()),
      rootPath_(rootPath),
      slots_(slots),
      hashMap_(hashMap),
      conquer_(conquer),
      occupiedMarks_(slots.capacity(), false),
      freeMarks_(slots.capacity(), false) {
  hashMap_.validatorIs(this);
}

// The hash map outlives this object and must not go on reporting to it.
Validator::~Validator() { hashMap_.validatorIs(nullptr); }

// Records the text in `reason_` and gives false, so that a check can return the call itself.
template <class... Values>
bool Validator::fail(const char* operation, const Values&... text) {
  return Plint::reject(debugHandler(), reason_, "Validator::", operation, "() ", text...);
}

// Only these two kinds of exception count as a failed validation; others pass on to the caller.
// `reason_` holds the cause on either path, whether a check returned false or threw.
bool Validator::validate(SharedMem::FenixId fenixId) {
  const auto caught = [this](const Dravo::Exception& error) {
    reason_ = error.msg();
    DRAVO_TRACE(debugHandler(), 0, "Validator::validate caught: ", reason_);
  };
  try {
    if (doValidate(fenixId)) return true;
  } catch (const Corruption& error) {
    caught(error);
  } catch (const Dravo::MemoryResourceException& error) {
    caught(error);
  }
  DRAVO_TRACE(debugHandler(), 0, "Validator::validate() Pelko ", rootPath_,
              " validation failed: ", reason_);
  return false;
}

bool Validator::doValidate(SharedMem::FenixId fenixId) {
  // All three, so that the trace tells of every damaged header.
  const bool bucketsSound = hashMap_.buckets().validate(fenixId, reason_);
  const bool slotsSound = slots_.validateHeader(fenixId, reason_);
  const bool queueSound = conquer_.validate(fenixId, slots_.mostSlots(), reason_);
  if (!bucketsSound || !slotsSound || !queueSound) return false;

  // Sized here and not in the constructor, as the queue's capacity can be relied on only after its
  // header has passed.
  activePositions_.capacityIs(conquer_.capacity());
  if (!walkOccupiedSlots() || !walkFreeSlots()) return false;
  // A slot that neither walk met is lost to the table. With a capacity of 1024, 600 occupied and
  // 423 free slots make 1023, so one is missing.
  if (numOccupied_ + numFree_ != slots_.capacity()) {
    return fail("doValidate", "bad slotCount:", numOccupied_ + numFree_,
                " occupiedSlots:", numOccupied_, " freeSlots:", numFree_,
                " capacity:", slots_.capacity());
  }
  slots_.allocator().validate(fenixId, numOccupied_, reason_);
  return walkQueue();
}

bool Validator::walkOccupiedSlots() {
  DRAVO_TRACE(debugHandler(), 5, "Validator::walkOccupiedSlots() starting");
  const U32 expected = slots_.members();
  U32 walked = 0;
  IterHint hint;
  // A null value means that nothing is copied out. Each step resumes from the key of the slot that
  // the hint names.
  for (bool found = hashMap_.first(0, nullptr, hint); found;
       found = hashMap_.next(slots_.keyOf(slots_[hint.slot]), nullptr, hint)) {
    // Bounds the walk if the chains are damaged: with 5 slots expected, the sixth one found ends
    // it.
    if (++walked > expected) {
      return fail("walkOccupiedSlots", "walkedSlots:", walked,
                  " is greater than header->occupiedSlots:", expected);
    }
  }
  DRAVO_TRACE(debugHandler(), 5, "Validator::walkOccupiedSlots() marked ", numOccupied_, " slots");
  // Compares what markOccupied() counted, which also catches a walk that ended too early.
  return numOccupied_ == expected ||
         fail("walkOccupiedSlots", "mismatch header->occupiedSlots:", expected,
              " count:", numOccupied_);
}

// Throws instead of returning false, because it is called from within the hash map's walk, which
// has no result to pass back.
void Validator::markOccupied(U32 index) {
  DRAVO_TRACE(debugHandler(), 9, "Validator::markOccupied() slotIndex: ", index);
  // Must precede the mark: the access throws for an index beyond the capacity, and there are only
  // that many marks.
  const Slot& slot = slots_[index];
  if (std::exchange(occupiedMarks_.get(index), true)) {
    Corruption::throwException("Validator::markOccupied() duplicate slot: ", index);
  }
  ++numOccupied_;

  if (slot.state & Slot::LOOKASIDE) {
    Corruption::throwException("Validator::markOccupied() stuck LOOKASIDE bit: 0x",
                               Dravo::Hex(slot.state));
  }
  // An entry names the slot that owns it, so two slots cannot share one. If slots 4 and 9 hold the
  // same offset and the entry names 4, slot 9 fails here.
  if (const U32 owner = slots_.entryOf(slot).slot(); owner != index) {
    Corruption::throwException(
        "DynamicSlotAllocator::Writer::validateSlot() Clientdata mismatch, slot ", index,
        " contains offset: ", slot.offset, " but slabEntry references slot: ", owner);
  }
  markNotification(index);
}

// Follows the slot to its latest notification and back again. A slot without one is in order. The
// position is checked against the number of records before it is used as an index.
void Validator::markNotification(U32 index) {
  const U32 position = conquer_.position(index);
  if (position == ConquerWriter::kNoPosition) {
    DRAVO_TRACE(debugHandler(), 9, "Validator::markOccupied() no notification in conquer queue",
                " for occupied slotId:", index);
    return;
  }
  const auto damage = [index](const auto&... text) {
    Corruption::throwException("Validator::markOccupied() slot:", index, text...);
  };
  const auto records = conquer_.records();
  if (position >= records.size()) damage(" bad conquer index:", position, " size:", records.size());
  if (const U32 named = records[position].slot; named != index) {
    damage(" bad notification:", position, " slot:", named);
  }
  // walkQueue() relies on this mark to tell an occupied slot's current notification from a stale
  // one.
  if (std::exchange(activePositions_.get(position), true)) {
    damage(" duplicate conquer position:", position);
  }
}

bool Validator::walkFreeSlots() {
  DRAVO_TRACE(debugHandler(), 5, "Validator::walkFreeSlots() starting");
  const auto bad = [this](const auto&... text) { return fail("walkFreeSlots", text...); };
  const auto records = conquer_.records();

  for (U32 index = slots_.firstFreeSlot(); index != SlotTable::kNoSlot;
       index = slots_[index].link.ref) {
    DRAVO_TRACE(debugHandler(), 9, "Validator::walkFreeSlots() walking slotIndex: ", index);
    // Checked before the index is used for a mark or a slot, and also before the loop reads the
    // next link from it.
    if (index >= slots_.capacity()) {
      return bad("corrupted free slot detected with out of bound index: ", index);
    }
    // Also ends a list that runs in a circle: in 5, 8, 5 the second 5 is already marked.
    if (std::exchange(freeMarks_.get(index), true)) {
      return bad("duplicate freeSlot detected: ", index);
    }
    ++numFree_;

    // A free slot may still have a notification, but that must name the slot in return. Its
    // position is not marked as active, since no occupied slot owns it.
    if (const U32 position = conquer_.position(index); position != ConquerWriter::kNoPosition) {
      if (position >= records.size()) {
        return bad("slot index:", index, " has out of range conquer slot: ", position);
      }
      if (const U32 named = records[position].slot; named != index) {
        return bad("slot index:", index, " has slot:", named,
                   " with wrong conquer slot:", position);
      }
    }
    if (slots_[index].state & Slot::OCCUPIED) {
      return bad("corrupted free slot not marked as empty: ", index);
    }
  }
  DRAVO_TRACE(debugHandler(), 5, "Validator::walkFreeSlots() marked ", numFree_, " free slots");
  return true;
}

bool Validator::walkQueue() {
  const auto bad = [this](const auto&... text) { return fail("doValidate", text...); };
  const auto records = conquer_.records();

  for (U32 position = 0; position < records.size(); ++position) {
    const U64 sequence = records[position].loadSequence();
    const U32 slot = records[position].slot;
    const U32 latest = conquer_.position(slot);
    // A record in the corral must no longer be the latest one of its slot; if the slot has a later
    // one or none, it is passed over.
    if (conquer_.inCorral(sequence)) {
      if (latest != position) continue;
      return bad("corral pos:", position, " seq:", sequence, " slot:", slot,
                 " conquerPos:", latest);
    }
    if (slot == Conquer::kTombstone) continue;

    // A record may name a slot beyond the present capacity. The bound is tested first, so that the
    // slot is not accessed, and it counts as not occupied.
    const bool occupied = slot < slots_.capacity() && (slots_[slot].state & Slot::OCCUPIED);
    // If slot 12 has its latest notification at 9, only 9 was marked. A record at 3 that still
    // names 12 fails here, unless it is in the corral.
    if (occupied && !activePositions_.get(position)) {
      return bad("occupied slot:", slot, " on deleted notification:", position);
    }
    // Holds the records of slots that are not occupied to the same rule: outside the corral, a
    // slot's record must be its latest.
    if (latest != position) {
      return bad("conquer pos:", position, " has slot:", slot, " seq:", sequence,
                 " with wrong conquerSlot:", latest);
    }
  }
  return true;
}

}  // namespace Pelko
