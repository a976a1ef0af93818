/*
 * Maintains the writer's side of a table's slot file, which readers may have mapped while it
 * changes. After attach() has taken over or formatted the file, alloc() takes a slot from the free
 * list, storeValue() points it at a serialized value in the allocator's slabs, and release() gives
 * both back. To shrink, the free slots of the upper part are purged first, then each occupied one
 * is moved down and vacated, and shrink() cuts the file last. Words that readers load are written
 * by atomic stores in a deliberate order, and a slot's state changes with each new value.
 */
#include "Pelko/writer/SlotWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <utility>

#include "Pelko/DynamicSlotAllocator.h"
#include "base/Assert.h"
#include "base/Hash.h"
#include "platform/Pelko/TableFullException.h"
#include "platform/Pelko/Util.h"

namespace Pelko {

using Corruption = Dravo::CorruptionDetectedException;
using Mem::Atomics::store32;
using Plint::Offset;
using Plint::SlabEntry;
using Slot = SlotTable::Slot;

namespace {

// How a table that has reached its maximum size goes on growing.
constexpr float kOverflowGrowth = 1.1f;

// The largest power of two of slots that share one page with the header.
U32 slotsInFirstPage() {
  // A power of two, so that doubling from it in grow() stays on powers of two until the maximum
  // size is met.
  return std::bit_floor((Mem::pageSize_ - SlotTable::Header::kSize) / Slot::kSize);
}

// Release, like store32(): pairs with a reader's loads of a slot's words.
void storeOffset(Slot& slot, Offset offset) {
  std::atomic_ref(slot.offset).store(offset, std::memory_order_release);
}

// The state of a slot that has been given its next value.
U32 nextOccupiedState(U32 state) {
  // Adding the step changes the state even if the slot was occupied already, so a reader that
  // compares the state before and after its copy notices the new value.
  return ((state & ~Slot::LOOKASIDE) + Slot::kStateStep) | Slot::OCCUPIED;
}

}  // namespace

// A fixed table has its full size from the start, so its minimum equals its maximum; another one
// starts with what fits in the first page.
SlotWriterTable::SlotWriterTable(Dravo::Platform::DebugHandler& handler, const RootPath& rootPath,
                                 const MapDescriptor& descriptor, const TableType& type,
                                 Writer::Counters& counters, std::string classType)
    : SlotTable(handler, rootPath, descriptor.local),
      type_(type),
      counters_(counters),
      classType_(std::move(classType)),
      fixed_(descriptor.fixed),
      shrink_(descriptor.shrink),
      maxSize_(descriptor.size),
      minSize_(fixed_ ? maxSize_ : slotsInFirstPage()),
      allocator_(handler, rootPath, descriptor.local, type.maxSize, [this](U32 owner, U32 index) {
        // Runs when a value has got another index within its slab. `owner` is the slot that
        // slotIs() recorded in the entry, and readers see the change just as they see a new value.
        Slot& slot = (*this)[owner];
        pointAt(slot, {slot.offset.slab(), index});
      }) {
  mapping_.useHeapIs(descriptor.heap);
  if (descriptor.heapCheck) mapping_.enableHeapCheck();
}

// The file.

bool SlotWriterTable::attach(SharedMem::FenixId fenixId) {
  // Lets attach() be called again on a table that is already attached.
  detach();
  if (!canHold(minSize_)) {
    Dravo::InvalidInitializeException::throwException(
        "SlotWriter::attach() cannot attach to shmem ", mapping_.getFilename(),
        " size:", fileSize(minSize_), ": more than a slot file can hold");
  }
  // Read before anything is mapped: 0 marks a new file, as against one that is kept or
  // re-formatted.
  const U64 existingSize = mapping_.memSize();
  const bool kept = existingSize != 0 && takeOver(fenixId, existingSize);
  if (!kept) format(fenixId);

  if (kept) {
    DRAVO_TRACE(debugHandler(), 2, "SlotWriter::attach() to existing ", mapping_.getFilename());
  } else if (existingSize != 0) {
    DRAVO_TRACE(debugHandler(), 1, "SlotWriter::attach() re-formatted ", mapping_.getFilename());
  } else if (!mapping_.local()) {
    DRAVO_TRACE(debugHandler(), 2, "SlotWriter::attach() to new file ", mapping_.getFilename());
  }
  header_->trace(debugHandler());

  // Slots that were kept still point into the slabs, and a local table does not own the files.
  const bool newIdentity = allocator_.fenixId() != 0 && allocator_.fenixId() != fenixId;
  if (newIdentity && !kept && !mapping_.local()) allocator_.cleanup();
  allocator_.fenixIdIs(fenixId);
  // True if there was a file and its contents have been given up.
  return existingSize != 0 && !kept;
}

// Maps just the minimum size at first, enough to read the header, and the whole file only once the
// header has passed. False asks attach() to format the file instead.
bool SlotWriterTable::takeOver(SharedMem::FenixId fenixId, U64 existingSize) {
  adoptFirstMapping(mapping_.attach(fileSize(minSize_), Mem::Mode::readWrite));
  const U32 count = header_->numSlots.value;
  if (fixed_ && count != minSize_) {
    DRAVO_TRACE(debugHandler(), 1, "SlotWriter::attach() wanted capacity:", minSize_,
                " for fixed-size table, but existing file has capacity:", header_->numSlots);
    return false;
  }
  std::string reason;
  if (header_->fenix != fenixId || !validateHeader(existingSize, fenixId, reason)) return false;

  void* const base = mapping_.resize(fileSize(count));
  if (!base) {
    Dravo::MemoryResourceException::throwException("SlotWriter::attach() failed to resize ",
                                                   mapping_.getFilename(), " to size ",
                                                   fileSize(count), " : ", mapping_.errorText());
  }
  // The longer mapping may lie at another address, so the old header pointer must not be used any
  // more.
  header_ = static_cast<Header*>(base);
  numSlotsIs(count);
  return true;
}

void SlotWriterTable::format(SharedMem::FenixId fenixId) {
  adoptFirstMapping(mapping_.attachFresh(fileSize(minSize_)));
  new (header_) Header(debugHandler(), minSize_, maxSize_, Header::kFormatTag, fenixId,
                       type_.valueTypeName(), type_.maxSize, classType_);
  // Comes before the free list is chained, because indexing a slot is checked against numSlots_.
  numSlotsIs(minSize_);
  store32(header_->freeSlots, addFreeSlots(0, minSize_));
}

// A null `base` means that the mapping failed; header_ is then null too, and the call throws.
void SlotWriterTable::adoptFirstMapping(void* base) {
  header_ = static_cast<Header*>(base);
  if (header_) return;
  Dravo::InvalidInitializeException::throwException(
      "SlotWriter::attach() cannot attach to shmem ", mapping_.getFilename(),
      " size:", fileSize(minSize_), ": ", mapping_.errorText());
}

void SlotWriterTable::detach() {
  DRAVO_TRACE(debugHandler(), 5, "SlotWriter::detach()");
  // With a count of 0 no index passes the range check while the table is detached.
  numSlots_ = 0;
  shrinkThreshold_ = 0;
  SlotTable::detach();
  allocator_.detach();
}

void SlotWriterTable::cleanup() const {
  DRAVO_TRACE(debugHandler(), 3, "SlotWriter::cleanup() removing file: ", mapping_.getFilename());
  mapping_.removeFile();
  allocator_.cleanup();
}

bool SlotWriterTable::validateHeader(SharedMem::FenixId fenixId, std::string& reason) const {
  if (header_) return validateHeader(mapping_.memSize(), fenixId, reason);
  reason = "SlotWriter::validateHeader() not attached";
  return false;
}

// takeOver() passes the size that the file had before it was attached, the other overload the
// present one.
bool SlotWriterTable::validateHeader(U64 size, SharedMem::FenixId fenixId,
                                     std::string& reason) const {
  return header_->validate(debugHandler(), size, fenixId, reason) &&
         header_->validateType(debugHandler(), type_.valueTypeName(), type_.maxSize, reason);
}

void SlotWriterTable::validateFiles() const {
  allocator_.validateFiles();
  Util::validateFile(debugHandler(), mapping_.getFilename(), mappedSize());
}

// The free list.

U32 SlotWriterTable::alloc(U32 hash) {
  // The table grows only when its last free slot is gone. grow() returns false for a fixed table
  // alone; other failures throw.
  if (header_->freeSlots == kNoSlot && !grow()) throwFull();
  const U32 index = header_->freeSlots;
  // The slot leaves without OCCUPIED, which pointAt() sets together with the first value. So a
  // slot can be released before it has a value, and release() then frees none.
  Slot& slot = (*this)[index];
  store32(slot.rhash, Dravo::Util::reverse(hash));
  // While a slot is free its link names the next free one, so it is read here, before the caller
  // puts the slot into a chain.
  store32(header_->freeSlots, slot.link.ref);
  store32(header_->occupiedSlots, header_->occupiedSlots + 1);
  ++counters_.slotAllocs;
  return index;
}

void SlotWriterTable::release(U32 index) {
  Slot& slot = (*this)[index];
  const bool hasValue = slot.state & Slot::OCCUPIED;
  // Kept because the head is overwritten before the link that has to name it.
  const U32 oldHead = header_->freeSlots;
  // Cleared before the link turns to the free list, so that a reader that loads the new link finds
  // the slot empty.
  store32(slot.state, slot.state & ~Slot::OCCUPIED);
  store32(header_->freeSlots, index);
  slot.link.setRefAtomic(oldHead);
  store32(header_->occupiedSlots, header_->occupiedSlots - 1);
  ++counters_.slotFrees;
  // Last, when the slot no longer counts as occupied.
  if (hasValue) freeValue(slot.offset);
}

// Chains the slots in ascending order, and gives the head for the caller to store.
U32 SlotWriterTable::addFreeSlots(U32 start, U32 end) {
  // For start 4 and end 8 the chain is 4, 5, 6, 7, kNoSlot and the result is 4.
  DRAVO_ASSERT(start < end, "SlotWriterTable::addFreeSlots() bad index range, start: ", start,
               " end: ", end);
  // The new chain ends in kNoSlot and its head replaces the old one, so slots still on the list
  // would be lost.
  DRAVO_ASSERT(header_->freeSlots == kNoSlot,
               "SlotWriterTable::addFreeSlots() free-list is not empty");
  for (U32 index = start; index < end; ++index) {
    (*this)[index].link.setRefAtomic(index + 1 < end ? index + 1 : kNoSlot);
  }
  return start;
}

// Values.

void SlotWriterTable::storeValue(U32 index, const void* value) {
  Slot& slot = (*this)[index];
  Offset offset;
  // The new value gets its own entry and the slot is left alone until the bytes are complete. The
  // value it had before is not freed here, so whoever replaces one has to note the old offset
  // first.
  SlabEntry entry = allocator_.alloc(type_.serializeLen(value), offset);
  // Lets the allocator name this slot to the callback given in the constructor if the entry's
  // index changes.
  entry.slotIs(index);
  try {
    type_.serialize(value, entry.payload());
  } catch (...) {
    // The slot has not been touched yet and still has its earlier value, if any.
    allocator_.dealloc(offset);
    throw;
  }
  pointAt(slot, offset);
}

// Each store releases and pairs with a reader's acquiring load of that word. So a reader that finds
// LOOKASIDE finds the record and the bytes it names, and one that finds the new offset finds a new
// state when it looks again.
void SlotWriterTable::pointAt(Slot& slot, Offset offset) {
  const U32 state = slot.state;
  // A reader may be after the value of an occupied slot while its offset changes, so the header
  // offers the new place meanwhile. An empty slot has no value to look for.
  if (state & Slot::OCCUPIED) {
    store32(header_->lookaside.rhash, slot.rhash);
    storeOffset(header_->lookaside, offset);
  }
  store32(slot.state, state | Slot::LOOKASIDE);
  storeOffset(slot, offset);
  // One store clears LOOKASIDE, sets OCCUPIED and advances the count, so no reader sees these
  // changes singly.
  store32(slot.state, nextOccupiedState(state));
}

SlabEntry SlotWriterTable::readValue(U32 index, void* value, const char* context) const {
  const Slot& slot = (*this)[index];
  const SlabEntry entry = allocator_.lookup(slot.offset);
  // Checked before the bytes are deserialized or handed on; `context` only tells the error which
  // read it was. A null `value` skips the deserializing.
  if (!type_.wellFormed(entry.payload(), entry.payloadSize())) throwMalformed(context, slot);
  if (value) type_.deserialize(value, entry.payload(), entry.payloadSize());
  return entry;
}

// Ties the anchor to the slot's state word and its present value. Callers do this before they
// read, so that a change during or after the copy can be noticed.
void SlotWriterTable::anchorOn(U32 index) const {
  const U32& state = (*this)[index].state;
  cacheVersionAnchor_ = Mem::VersionAnchor::at(header_, state, state);
}

void SlotWriterTable::copyOutValue(U32 index, void* value) const {
  readValue(index, value, kCopyOutValue);
}

void SlotWriterTable::copySlotValue(U32 index, void* value) const {
  anchorOn(index);
  copyOutValue(index, value);
}

void SlotWriterTable::getSlotValue(U32 index, void* value, void* buffer) const {
  anchorOn(index);
  const SlabEntry entry = readValue(index, value, kGetValue);
  // No size is passed for `buffer`, so the caller must provide room for the whole payload.
  if (buffer) std::memcpy(buffer, entry.payload(), entry.payloadSize());
}

std::string SlotWriterTable::valueText(U32 index) const {
  // Takes no anchor, so asking for the text leaves that of the last read in place.
  const SlabEntry entry = readValue(index, nullptr, kGetValue);
  return type_.valueText(entry.payload(), entry.payloadSize());
}

// Growing and shrinking.

void SlotWriterTable::numSlotsIs(U32 count) {
  numSlots_ = count;
  // The largest power of two below the count: 512 for 1024 slots, 1024 for 1100. 0 means that the
  // table is not to shrink, because it is fixed, has shrinking turned off or is at its minimum.
  shrinkThreshold_ = shrink_ && !fixed_ && count > minSize_ ? std::bit_floor(count - 1) : 0;
  DRAVO_TRACE(debugHandler(), 5,
              "SlotWriter::shrinkThreshold(): shrinkThreshold_:", shrinkThreshold_);
}

// Leaves the published count to the caller.
void SlotWriterTable::resize(U32 count) {
  DRAVO_TRACE(debugHandler(), 5, "SlotWriter::resize() ", rootPath_, " from ", numSlots_, " to ",
              count, " slots");
  // The maximum is a mark for slower growth, not a limit, so passing it is only traced.
  if (count > maxSize_) {
    DRAVO_TRACE(debugHandler(), 5, "SlotWriter::resize() overflowing by ", count - maxSize_,
                " slots");
  }
  void* const base = canHold(count) ? mapping_.resize(fileSize(count)) : nullptr;
  // Throws before header_ and numSlots_ are changed.
  if (!base) {
    Dravo::MemoryResourceException::throwException(
        "SlotWriter::resize() failed to resize ", mapping_.getFilename(), " from ", numSlots_,
        " to ", count, " slots, needed ", fileSize(count), " bytes. Reason: ",
        canHold(count) ? mapping_.errorText() : "more than a slot file can hold");
  }
  if (base != header_) {
    DRAVO_TRACE(debugHandler(), 5, "SlotWriter::resize() remap base address changed from ", header_,
                " to ", base);
    ++counters_.slotRemaps;
  }
  header_ = static_cast<Header*>(base);
  // The anchor points into the mapping, which may have moved.
  cacheVersionAnchor_.rebase(base, fileSize(count));
  DRAVO_TRACE(debugHandler(), 5, "SlotWriter::resize() to ", count, " successfully");
  numSlotsIs(count);
}

bool SlotWriterTable::grow() {
  const Mem::VerU32 before = header_->numSlots;
  // grow() is called with an empty free list, so every slot must be occupied; otherwise free slots
  // have gone missing.
  if (header_->occupiedSlots != before.value) {
    Corruption::throwException("SlotWriter::grow() the slot table is full but numSlots: ", before,
                               " and occupiedSlots: ", header_->occupiedSlots, " are not equal");
  }
  if (fixed_) return false;

  const U32 from = numSlots_;
  // With a maximum of 1000 the count goes from 256 to 512, 1000, 1100 and 1210. Rounding up gives
  // even a small count at least one more slot.
  const U32 wanted = from < maxSize_
                         ? std::min(2 * from, maxSize_)
                         : static_cast<U32>(std::ceil(static_cast<float>(from) * kOverflowGrowth));
  // Doubling 0 would give 0 again.
  const U32 to = std::max(wanted, 1u);
  resize(to);
  for (U32 index = from; index < to; ++index) header_->slots()[index].format();
  // Chained but not on the list yet: the head is stored once the published count covers these
  // slots.
  const U32 head = addFreeSlots(from, to);
  store32(header_->mostSlots, std::max(header_->mostSlots, to));
  // Release: pairs with a reader's load of the count; publishes the longer file and its slots.
  header_->numSlots.publish(to);
  store32(header_->freeSlots, head);

  DRAVO_TRACE(debugHandler(), 2, "SlotWriter::grow() ", rootPath_, " from ", before, " slots to ",
              header_->numSlots);
  ++counters_.slotGrows;
  return true;
}

void SlotWriterTable::purgeFreeSlots(U32 threshold) {
  DRAVO_ASSERT(threshold < numSlots_, "SlotWriter::purgeFreeSlots() bad threshold: ", threshold,
               " numSlots:", numSlots_);
  DRAVO_ASSERT(header_->freeSlots != kNoSlot,
               "SlotWriterTable::purgeFreeSlots() free-list is empty");
  // Null while no slot has been kept, in which case the head changes instead of a link. With
  // threshold 4, the list 6, 2, 7, 3 becomes 2, 3: the head moves to 2, and then the link of 2
  // skips 7.
  Slot* lastKept = nullptr;
  U64 length = 0;
  // A list that runs in a circle ends up too long.
  for (U32 index = header_->freeSlots, next; index != kNoSlot && length <= numSlots_;
       index = next) {
    ++length;
    Slot& slot = (*this)[index];
    next = slot.link.ref;
    if (index < threshold) {
      lastKept = &slot;
      continue;
    }
    DRAVO_TRACE(debugHandler(), 7, "SlotWriter::purgeFreeSlots() removing slot id ", index,
                " from free-list");
    lastKept ? lastKept->link.setRefAtomic(next) : store32(header_->freeSlots, next);
  }
  // The length includes the slots just removed, so together with the occupied ones it must match
  // the count that is still published.
  if (length + header_->occupiedSlots != header_->numSlots.value) {
    Corruption::throwException(
        "SlotWriter::purgeFreeSlots() numSlots mismatch, length of freeList: ", length,
        ", occupiedSlots: ", header_->occupiedSlots,
        " do not add up to numSlots: ", header_->numSlots);
  }
}

// Copies an occupied slot into the first free one and returns its index. The target takes over the
// link, but whatever pointed at `from` still does: the caller has to turn it to the new index
// before it vacates the old slot.
U32 SlotWriterTable::move(U32 from) {
  const U32 to = header_->freeSlots;
  // Holds once purgeFreeSlots() has left just indexes below the threshold and `from` is not below
  // it.
  DRAVO_ASSERT(to < from, "SlotWriter::move() should always move entries to lower section",
               " fromSlotId:", from, " toSlotId:", to);
  const Slot& source = (*this)[from];
  Slot& target = (*this)[to];
  store32(target.rhash, source.rhash);
  // Before the target's link is overwritten, as it still names the next free slot.
  store32(header_->freeSlots, target.link.ref);
  storeOffset(target, source.offset);
  // After the hash and the offset, so that a reader that finds the slot occupied finds both in
  // place.
  store32(target.state, nextOccupiedState(target.state));
  // The entry must name its new owner, or a later change of its index would be applied to the
  // vacated slot.
  entryOf(source).slotIs(to);
  target.link.setRefAtomic(source.link.ref);
  DRAVO_TRACE(debugHandler(), 7, "SlotWriter::move() fromSlotId:", from, " toSlotId:", to);
  return to;
}

void SlotWriterTable::vacate(U32 from) {
  Slot& slot = (*this)[from];
  // Neither the value nor the occupied count changes, since the target of move() has taken the
  // value over. The slot does not join the free list either, as it lies in the part to be cut off.
  store32(slot.state, slot.state & ~Slot::OCCUPIED);
  // The chain goes on changing, but no longer through this link. A reader that has loaded it finds
  // the new version and starts over; one that loads it from now on finds the slot empty.
  slot.link.setRefAtomic(slot.link.ref);
}

// By now no index from `newNumSlots` up may be occupied or on the free list, since nothing here
// looks for one.
void SlotWriterTable::shrink(U32 newNumSlots) {
  DRAVO_TRACE(debugHandler(), 5, "SlotWriter::shrink() newNumSlots:", newNumSlots);
  // A copy, because the header's count is overwritten before the trace needs the old one.
  const Mem::VerU32 before = header_->numSlots;
  // First, so that a reader that meets the zeros of the released pages knows to look again.
  header_->numSlots.publish(newNumSlots);
  resize(newNumSlots);
  ++counters_.slotShrinks;
  DRAVO_TRACE(debugHandler(), 2, "SlotWriter::shrink() ", rootPath_, " from ", before, " slots to ",
              header_->numSlots);
}

// Failures.

void SlotWriterTable::throwOutOfRange(U32 index) const {
  // Keeps the subtraction from wrapping round when there are no slots; the maximum is then given
  // as 0.
  Corruption::throwException("SlotWriter::Slots::operator[] out-of-range index: ", index,
                             " max:", std::max(numSlots_, 1u) - 1);
}

void SlotWriterTable::throwMalformed(const char* context, const Slot& slot) const {
  const SlabEntry entry = allocator_.lookup(slot.offset);
  DynamicSlotAllocator::corruptedData(context, slot.offset, entry.payload(), entry.payloadSize());
}

void SlotWriterTable::throwFull() const {
  const std::string text =
      Dravo::concat("SlotWriter::alloc() Pelko table full (occupancy:", header_->occupiedSlots,
                    " tableSize:", maxSize_, ") ", rootPath_);
  DRAVO_TRACE(debugHandler(), 0, text);
  TableFullException::throwException(text);
}

}  // namespace Pelko
