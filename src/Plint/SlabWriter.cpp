/*
 * Hands out the fixed-size entries of one mapped file from a free list threaded through the unused
 * ones. Attaching takes over a matching file or formats a fresh one, and either way sets the
 * header pointer and the mapped count that entry access relies on. An allocation doubles the file
 * when the free list is empty; a deallocation may halve it, moving entries and reporting each move
 * through a callback. Readers follow the published count, so it is stored after the file grows and
 * before it shrinks.
 */
#include "Plint/SlabWriter.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Plint/Reject.h"
#include "base/Assert.h"

namespace Plint {

using Corruption = Dravo::CorruptionDetectedException;
using Mem::Atomics::store32;

namespace {

// The file doubles when full but halves only at a quarter, which is this factor squared. A halved
// file is at most half full, so the next alloc() doesn't double it straight back.
constexpr U32 kGrowthFactor = 2;

}  // namespace

SlabWriter::SlabWriter(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& rootPath,
                       U32 slabIndex, bool local, U32 maxPayloadSize, MoveCallback moveCallback)
    : Slab(handler, rootPath, slabIndex, local,
           Dravo::concat("SlabWriter-", slabIndex, "-", maxPayloadSize + SlabEntry::kHeaderSize)),
      maxPayloadSize_(maxPayloadSize),
      entrySize_(maxPayloadSize + SlabEntry::kHeaderSize),
      moveCallback_(std::move(moveCallback)) {}

// The file.

bool SlabWriter::attach(SharedMem::FenixId fenixId) {
  detach();
  const U64 existingSize = mapping_.memSize();
  const bool kept = existingSize != 0 && takeOver(fenixId, existingSize);
  if (!kept) format(fenixId);

  if (kept) {
    DRAVO_TRACE(debugHandler(), 2, name_, "::attach() to existing ", mapping_.getFilename());
  } else if (existingSize != 0) {
    DRAVO_TRACE(debugHandler(), 1, name_, "::attach() re-formatted ", mapping_.getFilename());
  } else if (!mapping_.local()) {
    DRAVO_TRACE(debugHandler(), 2, name_, "::attach() to new file ", mapping_.getFilename());
  }
  header_->trace(debugHandler());
  return existingSize != 0 && !kept;
}

// Maps only the header and one entry at first, since the count in the file means nothing until
// validateHeader() has passed it. A false result lets attach() format over the file; a failed
// mapping throws instead.
bool SlabWriter::takeOver(SharedMem::FenixId fenixId, U64 existingSize) {
  const U64 firstSize = fileSize(1, entrySize_);
  const auto* header = static_cast<SlabHeader*>(mapping_.attach(firstSize, Mem::Mode::readWrite));
  if (!header) {
    Dravo::InvalidInitializeException::throwException(cannotAttachText("attach", firstSize));
  }
  std::string reason;
  if (header->fenix != fenixId || !validateHeader(existingSize, fenixId, reason)) return false;

  const U32 count = header->numEntries.value;
  const U64 size = fileSize(count, entrySize_);
  header_ = static_cast<SlabHeader*>(mapping_.resize(size));
  if (!header_) {
    Dravo::MemoryResourceException::throwException(name_, "::attach() failed to resize ",
                                                   mapping_.getFilename(), " to size ", size, " : ",
                                                   mapping_.errorText());
  }
  numEntriesIs(count);
  return true;
}

void SlabWriter::format(SharedMem::FenixId fenixId) {
  const U32 count = initialEntries();
  const U64 size = fileSize(count, entrySize_);
  void* const base = mapping_.attachFresh(size);
  if (!base) {
    // The next attempt would take what this one left for a damaged slab.
    if (!mapping_.local()) mapping_.removeFile();
    Dravo::InvalidInitializeException::throwException(cannotAttachText("attach", size));
  }
  // addFreeEntries() throws unless the new header starts with an empty free list, and getEntry()
  // takes its bound from numEntries_, so both are set before any entry is touched.
  header_ = new (base) SlabHeader(fenixId, entrySize_, count);
  numEntriesIs(count);
  freeListIs(addFreeEntries(0, count));
}

// As many as fit into one page.
U32 SlabWriter::initialEntries() const {
  return std::max(1u, (Mem::pageSize_ - SlabHeader::kSize) / entrySize_);
}

std::string SlabWriter::cannotAttachText(const char* operation, U64 size) const {
  return Dravo::concat(name_, "::", operation, "() cannot attach to shmem ", mapping_.getFilename(),
                       " size:", size, ": ", mapping_.errorText());
}

void SlabWriter::detach() {
  DRAVO_TRACE(debugHandler(), 5, name_, "::detach() delegating to Slab::detach()");
  numEntries_ = 0;
  Slab::detach();
}

void SlabWriter::cleanup() const {
  DRAVO_TRACE(debugHandler(), 3, name_, "::cleanup() removing file: ", mapping_.getFilename());
  mapping_.removeFile();
}

// Entries.

U32 SlabWriter::alloc(U32 payloadSize) {
  DRAVO_ASSERT(payloadSize <= maxPayloadSize_, name_,
               "::alloc() requested payloadSize:", payloadSize,
               ", but max payloadSize:", maxPayloadSize_);
  // Popping reads the link to the next free entry, so it has to come before payloadSizeIs() marks
  // the entry as occupied.
  if (header_->freeList == kNoEntry) grow();
  const U32 index = popFreeEntry();
  store32(header_->numOccupied, header_->numOccupied + 1);
  getEntry(index).payloadSizeIs(payloadSize);
  return index;
}

void SlabWriter::dealloc(U32 index) {
  DRAVO_TRACE(debugHandler(), 9, name_, "::dealloc() index: ", index);
  // Pairs with a reader's fence between its copy and its second look at the slot's state word:
  // whoever sees this entry freed or refilled also sees that the state has moved on.
  Mem::Atomics::overwriteFence();
  getEntry(index).nextFreeIs(header_->freeList);
  freeListIs(index);
  // The entry is already on the free list, so shrink() can drop it or reuse it as a target. With
  // 16 entries and a threshold of 4, the call that leaves 4 occupied halves the file to 8.
  store32(header_->numOccupied, header_->numOccupied - 1);
  if (shrinkThreshold_ != 0 && header_->numOccupied <= shrinkThreshold_) shrink();
}

void SlabWriter::freeListIs(U32 index) { store32(header_->freeList, index); }

U32 SlabWriter::popFreeEntry() {
  const U32 index = header_->freeList;
  freeListIs(getEntry(index).nextFree());
  return index;
}

// Threads the entries in ascending order, and gives the head for the caller to store.
U32 SlabWriter::addFreeEntries(U32 start, U32 end) {
  DRAVO_TRACE(debugHandler(), 9, name_, "::addFreeEntries() start: ", start, " end: ", end);
  DRAVO_ASSERT(start < end, name_, "::addFreeEntries() bad index range, start: ", start,
               " end: ", end);
  if (header_->freeList != kNoEntry) {
    Corruption::throwException(name_, "::addFreeEntries() free-list isn't empty");
  }
  // Growing from 4 to 8 links 4 to 5, 5 to 6, 6 to 7 and 7 to kNoEntry, and returns 4.
  for (U32 index = start; index < end; ++index) {
    getEntry(index).nextFreeIs(index + 1 < end ? index + 1 : kNoEntry);
  }
  return start;
}

void SlabWriter::throwUnusable(U32 index) const {
  const SlabEntry entry = getEntry(index);
  if (!entry.occupied()) {
    Corruption::throwException(name_, "::lookup() entry at index: ", index,
                               " is marked unoccupied");
  }
  Corruption::throwException(name_, "::lookup() entry at index: ", index,
                             " has payloadSize:", entry.payloadSize(),
                             ", but max payloadSize:", maxPayloadSize_);
}

// Growing and shrinking.

void SlabWriter::numEntriesIs(U32 count) {
  numEntries_ = count;
  // With 5 initial entries, a count of 20 gives a quarter of 5 and halves at 5 occupied. A count
  // of 10 gives 2, and 5 > 4 turns shrinking off, so rounding down can keep a file above its
  // initial size.
  const U32 quarter = count / (kGrowthFactor * kGrowthFactor);
  shrinkThreshold_ = initialEntries() > kGrowthFactor * quarter ? 0 : quarter;
}

// Leaves the published count to the caller.
void SlabWriter::resize(U32 from, U64 to) {
  DRAVO_TRACE(debugHandler(), 5, name_, "::resize() requesting resize from ", from, " to ", to,
              " entries");
  // `to` is checked as 64 bits before the cast below narrows it. The new base stays in a local
  // until it is known to be good, so a failure leaves header_ and numEntries_ as they were.
  const bool possible = canHold(to, entrySize_);
  void* const base = possible ? mapping_.resize(fileSize(to, entrySize_)) : nullptr;
  if (!base) {
    Dravo::MemoryResourceException::throwException(
        name_, "::resize() failed shmem ", mapping_.getFilename(), " : ",
        possible ? mapping_.errorText() : "more than a slab can hold");
  }
  if (base != header_) {
    DRAVO_TRACE(debugHandler(), 5, name_, "::resize() base address changed from ", header_, " to ",
                base);
  }
  header_ = static_cast<SlabHeader*>(base);
  numEntriesIs(static_cast<U32>(to));
  DRAVO_TRACE(debugHandler(), 5, name_, "::resize() to ", to, " successful");
}

void SlabWriter::grow() {
  const U32 from = numEntries_;
  const U32 to = std::max(1u, from * kGrowthFactor);
  DRAVO_TRACE(debugHandler(), 5, name_, "::grow() from ", from, " to ", to, " entries");
  // A reader calls its doResize() when the published count differs from its own, so the file must
  // have its new length by then. resize() also raises numEntries_, the bound for the entries that
  // addFreeEntries() links.
  resize(from, to);
  header_->numEntries.publish(to);
  freeListIs(addFreeEntries(from, to));
}

// Moves the occupied entries out of the upper half, then cuts that half off. Going from 16 to 8
// with 4 occupied, at least 4 lower entries are free, enough for whatever has to move. numOccupied
// stays the same.
void SlabWriter::shrink() {
  const U32 from = numEntries_;
  const U32 to = from / kGrowthFactor;
  DRAVO_TRACE(debugHandler(), 5, name_, "::shrink() from ", from, " to ", to, " entries");

  // Must come first: popFreeEntry() could otherwise hand out a target in the half about to go.
  // Dropped entries keep their free mark, so the loop skips them.
  dropFreeEntriesFrom(to);
  for (U32 index = to; index < from; ++index) {
    if (!getEntry(index).occupied()) continue;
    const SlabEntry original = lookup(index);
    const U32 newIndex = popFreeEntry();
    SlabEntry copy = getEntry(newIndex);
    copy.payloadSizeIs(original.payloadSize());
    copy.slotIs(original.slot());
    std::memcpy(copy.payload(), original.payload(), original.payloadSize());
    DRAVO_TRACE(debugHandler(), 8, "Moved entry from index: ", index, " to index: ", newIndex);
    // The slot is redirected only once size, slot and payload are copied, and the original is left
    // intact, so the slot names a complete entry before and after.
    moveCallback_(original.slot(), newIndex);
  }
  // At most half of what remains is occupied.
  if (header_->freeList == kNoEntry) throwFreeListExhausted();

  // Published while the upper half is still in the file, so that readers can learn of the smaller
  // count before the file loses it.
  header_->numEntries.publish(to);
  resize(from, to);
}

// Takes the entries at and above `limit` off the free list. The others keep their order.
void SlabWriter::dropFreeEntriesFrom(U32 limit) {
  // With a limit of 8, the list 9, 2, 12, 5 becomes 2, 5: dropping 9 moves the head to 2, and
  // dropping 12 links 2 to 5.
  U32 lastKept = kNoEntry;
  U32 visited = 0;
  for (U32 index = header_->freeList, next; index != kNoEntry; index = next) {
    if (++visited > numEntries_) throwFreeListExhausted();
    next = getEntry(index).nextFree();
    if (index < limit) {
      lastKept = index;
      continue;
    }
    DRAVO_TRACE(debugHandler(), 9, "Dropping slabEntry at index ", index);
    lastKept == kNoEntry ? freeListIs(next) : getEntry(lastKept).nextFreeIs(next);
  }
}

void SlabWriter::throwFreeListExhausted() const {
  Corruption::throwException(name_, "::shrink() found empty head of free-list");
}

// Validation.

bool SlabWriter::validateHeader(U64 size, SharedMem::FenixId fenixId, std::string& reason) const {
  // Read through the mapping, as takeOver() calls this before header_ is set.
  const auto& header = *static_cast<const SlabHeader*>(mapping_.base());
  return header.validate(debugHandler(), size, fenixId, reason) &&
         header.validateClass(debugHandler(), maxPayloadSize_, reason);
}

bool SlabWriter::validate(SharedMem::FenixId fenixId, std::string& reason) const {
  if (!validateHeader(mapping_.memSize(), fenixId, reason)) return false;
  const auto found = [&](const auto&... text) {
    return reject(debugHandler(), reason, name_, "::validate() found ", text...);
  };

  // A damaged list may loop: among 4 entries, a fifth visit proves it. nextFree() is read only
  // after the entry has turned out to be free.
  U32 free = 0;
  for (U32 index = header_->freeList; index != kNoEntry; index = getEntry(index).nextFree()) {
    if (getEntry(index).occupied()) {
      return found("occupied entry with index: ", index, " on free-list");
    }
    if (++free > numEntries_) return found("a cycle in the free-list at index: ", index);
  }

  U32 occupied = 0;
  for (U32 index = 0; index < numEntries_; ++index) {
    const SlabEntry entry = getEntry(index);
    if (!entry.occupied()) continue;
    ++occupied;
    if (entry.payloadSize() > maxPayloadSize_) {
      return found("occupied entry with payloadSize:", entry.payloadSize(),
                   ", but max payloadSize:", maxPayloadSize_);
    }
  }

  if (occupied != header_->numOccupied) {
    return found(occupied, " occupied entries, but header's numOccupied: ", header_->numOccupied);
  }
  // Finds entries that are marked free but that the list doesn't reach: with 8 entries, 3 on the
  // list and 4 occupied, one is lost.
  if (free + occupied != header_->numEntries.value) {
    return found(free, " entries on free-list and ", occupied,
                 " occupied entries, but header's numEntries: ", header_->numEntries.value);
  }
  return true;
}

void SlabWriter::validateUnattached(SharedMem::FenixId fenixId, std::string& reason) {
  if (attached() || mapping_.memSize() == 0) return;
  try {
    checkUnreferenced(fenixId, reason);
  } catch (...) {
    // Without this a failed check would leave the slab attached to a read-only mapping, which a
    // later alloc() would take for a usable one.
    detach();
    throw;
  }
  detach();
}

// Maps the file read-only, and leaves it mapped.
void SlabWriter::checkUnreferenced(SharedMem::FenixId fenixId, std::string& reason) {
  const U64 firstSize = fileSize(1, entrySize_);
  header_ = static_cast<SlabHeader*>(mapping_.attach(firstSize, Mem::Mode::readOnly));
  if (!header_) {
    reject(debugHandler(), reason, cannotAttachText("validateUnattached", firstSize));
    cleanup();
    Corruption::throwException(reason);
  }
  if (header_->fenix != fenixId) {
    DRAVO_TRACE(debugHandler(), 1, name_,
                "::validateUnattached() wiping slab with old fenix:", header_->fenix,
                " fenixId:", fenixId, " and numOccupied:", numOccupied());
    return cleanup();
  }
  if (numOccupied() != 0) {
    reject(debugHandler(), reason, name_,
           "::validateUnattached() a slab with a matching fenixId is not empty, numOccupied: ",
           numOccupied());
    Corruption::throwException(reason);
  }

  const bool headerSound = validateHeader(mapping_.memSize(), fenixId, reason);
  // So far numEntries_ is 0 and just one entry is mapped, while validate() walks every entry. The
  // count is used only if the header has passed.
  if (headerSound) resize(1, header_->numEntries.value);
  if (!headerSound || !validate(fenixId, reason)) {
    Corruption::throwException(
        name_, "::validateUnattached, validation failed on an empty slab, reason: ", reason);
  }
  DRAVO_TRACE(debugHandler(), 5, name_,
              "::validateUnattached() keeping slab numOccupied:", numOccupied());
}

void SlabWriter::validateFile() const {
  if (!attached()) return;
  Mem::validateFile(debugHandler(), mapping_.getFilename(), fileSize(numEntries_, entrySize_));
}

}  // namespace Plint
