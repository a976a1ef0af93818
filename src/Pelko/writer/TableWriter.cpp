// The operations that read and change a table. TableWriterStart.cpp has its start and its end.

#include "Pelko/writer/TableWriter.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "Pelko/writer/AutoMemMove.h"
#include "base/Assert.h"

namespace Pelko {

using Slot = SlotTable::Slot;

namespace {

// A shrink leaves the slot file between a quarter and half full.
constexpr U32 kShrinkHeadroom = 4;

}  // namespace

// The steps of a change.

template <class Housekeeping>
void TableWriter::announceAfter(U32 slot, Housekeeping housekeeping) {
  // The link or offset that readers follow has already changed, so the slot is announced on both
  // ways out. The second notify() stands outside the try, or a throw from it would announce the
  // slot twice.
  try {
    housekeeping();
  } catch (...) {
    conquer_.notify(slot);
    throw;
  }
  conquer_.notify(slot);
}

// alloc() may grow the slot file and so move its mapping, while `at.prev` and `at.curr` can point
// at links inside it. The two guards span the call, so that the caller can go on using `at`.
U32 TableWriter::allocSlot(Position& at) {
  const AutoMemMove prev(debugHandler(), at.prev, slotTable_.mapping());
  const AutoMemMove curr(debugHandler(), at.curr, slotTable_.mapping());
  return slotTable_.alloc(at.hash);
}

// The slot takes over what `prev` refers to before `prev` refers to it. If `prev` holds 7 and the
// new slot is 12, slot 12 first links to 7 and then `prev` to 12, so the chain is never cut off
// behind the new slot.
void TableWriter::insertValue(U32 slot, SlotLink& prev, const void* value) {
  slotTable_[slot].link.setRefAtomic(prev.ref);
  try {
    slotTable_.storeValue(slot, value);
  } catch (...) {
    // Nothing links to the slot yet, as release() demands.
    slotTable_.release(slot);
    throw;
  }
  // Release: pairs with a reader's load of this link; publishes the slot and its value.
  prev.setRefAtomic(slot);
  // The buckets may grow only once the slot is linked, because a resize can move the link that
  // `prev` stands for.
  announceAfter(slot, [this] { hashMap_.maybeGrowBuckets(); });
}

void TableWriter::replaceValue(U32 slot, const void* value) {
  // Read first, since storeValue() overwrites the offset. The old entry is freed only when the
  // slot points at the new one, so a failed store leaves the old value in place.
  const Plint::Offset old = slotTable_[slot].offset;
  slotTable_.storeValue(slot, value);
  announceAfter(slot, [&] { slotTable_.freeValue(old); });
}

// Writing, removing and reading.

void* TableWriter::write(const void* key, const void* value, bool copyValue) {
  // Another change could resize a file under the link that a pending direct write holds in
  // `directPrev_`.
  if (directPending()) failUnbalanced("write", " when writing value:" + type_.objectText(value));
  Position at = hashMap_.find(key);
  const U32 slot = at.found ? at.slot() : allocSlot(at);
  DRAVO_TRACE(debugHandler(), 9, "PelkoWriter::write() ", at.found ? "existing " : "new ",
              type_.keyText(key), " bucket:", at.bucket, " slot:", slot, " next:", at.nextSlot());

  if (!at.found) {
    insertValue(slot, *at.prev, value);
  } else if (copyValue) {
    replaceValue(slot, value);
  } else {
    Dravo::UnimplementedException::throwException(
        "DynamicSlotAllocator::Writer::valuePtr() unimplemented");
  }
  // Looked up only now: freeing the old value may have moved the new one.
  return slotTable_.entryOf(slotTable_[slot]).payload();
}

bool TableWriter::remove(const void* key, void* value) {
  if (directPending()) failUnbalanced("remove", " when removing key:" + type_.keyText(key));
  const Position at = hashMap_.find(key);
  if (!at.found) {
    DRAVO_TRACE(debugHandler(), 9, "PelkoWriter::remove() ", type_.keyText(key),
                " bucket:", at.bucket, " not found");
    return false;
  }

  const U32 slot = at.slot();
  // Comes before the unlinking, because it throws on a damaged value and the key must then still
  // be in its chain.
  slotTable_.copyOutValue(slot, value);
  // In a chain 3, 12, 7 that loses 12, the link in 3 takes the 7 from the link in 12. Only then is
  // the slot in no chain and ready for release().
  at.prev->setRefAtomic(at.curr->ref);
  announceAfter(slot, [&] { slotTable_.release(slot); });
  DRAVO_TRACE(debugHandler(), 9, "PelkoWriter::remove() ", type_.keyText(key),
              " bucket:", at.bucket, " slot:", slot);

  // Asked after the release, so that the removed key no longer counts. With a `shrinkThreshold_`
  // of 1024 a shrink is due at 511 members but not at 512. The links in `at` must not be followed
  // from here on.
  doMaybeShrinkSlots(slotTable_.dueShrinkThreshold());
  hashMap_.maybeShrinkBuckets();
  return true;
}

bool TableWriter::lookup(const void* key, void* value, void* buffer) const {
  const bool found = hashMap_.lookup(key, value, buffer);
  // Otherwise the anchor of an earlier hit could be taken for that of this key.
  if (!found) slotTable_.clearVersionAnchor();
  return found;
}

// Direct writes.

void TableWriter::requireIdle(const char* operation, const void* key) const {
  if (directPending()) failUnbalanced(operation, " when modifying key:" + type_.keyText(key));
}

void TableWriter::failUnbalanced(const char* operation, const std::string& when) const {
  DRAVO_FAIL("PelkoWriter::", operation, "() unbalanced directSlot:", directSlot_,
             " containing value:", type_.objectText(directValue_), when,
             " - Make sure the DirectIs/Commit are properly paired!");
}

// Takes the slot now but changes nothing that readers see. Only the address of `value` is kept, so
// the object must live until the commit. If allocSlot() throws, no direct write is pending, as
// `directSlot_` is not yet set.
void TableWriter::directWrite(const void* key, const void* value) {
  requireIdle("directWrite", key);
  Position at = hashMap_.find(key);
  directSlot_ = at.found ? at.slot() : allocSlot(at);
  directPrev_ = at.prev;
  directNew_ = !at.found;
  directValue_ = value;
  ++counters_.directBegins;
  DRAVO_TRACE(debugHandler(), 9, "PelkoWriter::directWrite() ", at.found ? " existing " : " new ",
              type_.keyText(key), " bucket:", at.bucket, " slot:", directSlot_,
              " next:", at.slot());
}

bool TableWriter::directUpdate(const void* key, void* value) {
  requireIdle("directUpdate", key);
  const Position at = hashMap_.find(key);
  if (!at.found) return false;
  // Precedes the setting of `directSlot_`, so a damaged value throws without leaving a direct
  // write pending. `directNew_` is already false here, and the commit will replace the value.
  slotTable_.copyOutValue(at.slot(), value);
  directSlot_ = at.slot();
  directValue_ = value;
  ++counters_.directBegins;
  return true;
}

void TableWriter::directCommit() {
  DRAVO_TRACE(debugHandler(), 9, "PelkoWriter::directCommit() slot: ", directSlot_);
  DRAVO_ASSERT(directPending(), "PelkoWriter::directCommit() not in direct mode! ",
               "Make sure the DirectIs/Commit are properly paired!");
  ++counters_.directCommits;
  // The pending state is cleared before the store, so a throw still ends the direct write. For a
  // new key insertValue() then gives the slot back.
  const U32 slot = std::exchange(directSlot_, SlotTable::kNoSlot);
  if (std::exchange(directNew_, false)) {
    insertValue(slot, *directPrev_, directValue_);
  } else {
    replaceValue(slot, directValue_);
  }
  if (std::exchange(shrinkAfterCommit_, false)) shrink();
}

// Shrinking the slot file.

void TableWriter::shrink() {
  // A pending new slot is neither OCCUPIED nor on the free list, so a shrink would pass over it,
  // and `directPrev_` could go stale. The threshold is worked out afresh after the commit, when a
  // shrink may no longer be due.
  if (directPending()) {
    shrinkAfterCommit_ = true;
  } else {
    doMaybeShrinkSlots(slotTable_.dueShrinkThreshold());
  }
}

void TableWriter::doMaybeShrinkSlots(U32 threshold) {
  if (threshold == 0) return;
  if (conquer_.corralStart() != 0) {
    DRAVO_TRACE(debugHandler(), 5, "PelkoWriter::doMaybeShrinkSlots() shrink started, ",
                "ignoring shrinkThreshold:", threshold);
    return;
  }
  // With 100 members bit_floor gives 64 and the target is 256, unless minSize() is larger. With
  // none it gives 0 and the target is minSize().
  const U32 target =
      std::max(kShrinkHeadroom * std::bit_floor(slotTable_.members()), slotTable_.minSize());
  DRAVO_TRACE(debugHandler(), 5, "PelkoWriter::doMaybeShrinkSlots() threshold:", target,
              " shrinkThreshold:", threshold, target < threshold ? " SUPER SHRINK!" : "");

  // move() takes the first free slot, which must not be one that is about to be cut off. The
  // target is over twice the number of members, so the slots below it have room for all that move.
  slotTable_.purgeFreeSlots(target);
  conquer_.markShrinkStart();
  for (U32 from = target; from < slotTable_.capacity(); ++from) {
    if (slotTable_[from].state & Slot::OCCUPIED) {
      moveDown(from);
    } else {
      DRAVO_TRACE(debugHandler(), 9,
                  "PelkoWriter::doMaybeShrinkSlots skipping not occupied slot:", from);
    }
  }
  conquer_.markShrinkEnd();
  slotTable_.shrink(target);
  DRAVO_TRACE(debugHandler(), 5, "PelkoWriter::doMaybeShrinkSlots() at threshold:", target,
              " done");
}

// The key's new slot is announced before its old one is emptied, so a shadow never sees it gone.
void TableWriter::moveDown(U32 from) {
  // A slot does not know what links to it, so its key is looked up to find that link. This is done
  // anew for each slot, because an earlier move may have changed its predecessor.
  const Position at = hashMap_.find(slotTable_.keyOf(slotTable_[from]));
  DRAVO_ASSERT(at.found, "PelkoWriter::doMaybeShrinkSlots() fromSlot:", from, " key not found");
  DRAVO_ASSERT(at.slot() == from, "PelkoWriter::doMaybeShrinkSlots() fromSlot:", from,
               " not referenced");

  // The copy brings the link to the next slot with it. If 900 in a chain 3, 900, 7 moves to 12,
  // slot 12 already leads to 7 when 3 is pointed at 12.
  const U32 to = slotTable_.move(from);
  DRAVO_TRACE(debugHandler(), 9, "PelkoWriter::doMaybeShrinkSlots() moving fromSlot:", from,
              " toSlot:", to);
  // Release: pairs with a reader's load of this link; publishes the copy.
  at.prev->setRefAtomic(to);
  conquer_.notify(to);
  // That count is of slots that changed again, and a move changes nothing.
  if (conquer_.tombstone(from)) --counters_.tombstones;
  slotTable_.vacate(from);
  conquer_.notify(from);
}

}  // namespace Pelko
