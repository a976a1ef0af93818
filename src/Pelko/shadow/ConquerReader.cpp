// Mapping the queue files and finding the reader's place in them.

#include "Pelko/shadow/ConquerReader.h"

#include <string>

#include "Pelko/shadow/ShadowCore.h"
#include "base/Exception.h"
#include "platform/Mem/Fenix.h"
#include "platform/Pelko/Util.h"

namespace Pelko {

using Corruption = Dravo::CorruptionDetectedException;

// The bound is the size as it was mapped, not the header's current count, so no record outside the
// mapping is touched. Before the first doResize() the capacity is 0 and every index throws. The
// exception need not mean damage: callers pass it to recover(), which finds out whether a swap or
// a resize explains it.
const Conquer::Record& ConquerReader::ConquerNotifications::operator[](U32 index) const {
  if (index >= capacity.value) {
    Corruption::throwException("ConquerReader::ConquerSlots::operator[] out-of-range index:", index,
                               " max:", capacity.value);
  }
  return records[index];
}

ConquerReader::ConquerReader(ShadowCore& shadow)
    : Debuggable(shadow.debugHandler()),
      Conquer(shadow.debugHandler(), shadow.rootPath(), false),
      ReaderKickSm(shadow.debugHandler(), shadow.rootPath()),
      shadow_(shadow),
      counters_(shadow.counters()) {}

bool ConquerReader::initialize() {
  if (!attachConquer(0) || !attachConquer(1)) {
    DRAVO_TRACE(debugHandler(), 0, "ConquerReader::initialize() failed to attach");
    return false;
  }
  const SharedMem::FenixId fenixId =
      SharedMem::FenixFile(debugHandler(), shadow_.rootPath()).read();
  if (fenixId == 0) {
    DRAVO_TRACE(debugHandler(), 0, "ConquerReader::initialize() failed to read fenix file");
    return false;
  }
  if (std::string reason; !validateHeaders(fenixId, reason)) {
    DRAVO_TRACE(debugHandler(), 0,
                "ConquerReader::initialize() failed validation, reason: ", reason);
    Util::writeCorruptionFile(debugHandler(), shadow_.rootPath(), reason);
    return false;
  }
  // The outcome is not checked, so a shadow without a connection still counts as initialized.
  // ShadowCore::reconnect() tries again when initialize() is called once more.
  doConnect();
  return true;
}

bool ConquerReader::attachConquer(ConquerTableId id) {
  Mem::SharedMemWrapper& mapping = file(id);
  if (mapping.memSize() == 0) {
    DRAVO_TRACE(debugHandler(), 0, "ConquerReader::attachConquer() ", mapping.getFilename(),
                " no shared memory region yet");
    return false;
  }
  // Only the header is mapped here. The records follow in doResize(), once the table is the active
  // one.
  if (!mapping.attach(kHeaderSize, Mem::Mode::readOnly)) {
    DRAVO_TRACE(debugHandler(), 0, "ConquerReader::attachConquer() cannot attach to file ",
                mapping.getFilename(), " with size:", kHeaderSize);
    return false;
  }
  // Puts back the version that no file has, so the next doResize() of this table sees a difference
  // and maps the records.
  notifications_[id] = {};
  header(id)->snapshot().trace(debugHandler());
  return true;
}

void ConquerReader::doResize() {
  // Version and value come from a single load, and this one copy serves to the end of the method.
  // The capacity noted below is therefore the size that was mapped, even if the header has moved
  // on since.
  const Mem::VerU32 size = activeHeader().size.load();
  if (size.version == active().capacity.version) return;

  // The writer lengthens a file before it publishes the size, and never shortens it.
  Mem::SharedMemWrapper& mapping = file(activeTable_);
  const U64 required = fileSizeFor(size.value);
  if (const U64 fileSize = mapping.memSize(); required > fileSize) {
    // The file may look too short only because the size word is out of date. If the table was
    // swapped or the word has changed, the search flag makes findPosition() go round again;
    // otherwise header and file contradict each other and that is damage.
    if (swapped() || activeHeader().size.load() != size) {
      searchWanted_ = true;
      return;
    }
    Corruption::throwException("ConquerReader::doResize() requesting to map ",
                               mapping.getFilename(), " ", size.value,
                               " conquer notifications. Requested file resize to ", required,
                               " but real file size is ", fileSize);
  }

  DRAVO_TRACE(debugHandler(), 5, "ConquerReader::doResize() ", mapping.getFilename(), " from ",
              active().capacity, " notifications to ", size.value);
  const void* const oldBase = mapping.base();
  if (!mapping.resize(required)) {
    Dravo::MemoryResourceException::throwException("ConquerReader::doResize() failed to resize ",
                                                   mapping.getFilename(), " to size ", required,
                                                   " : ", mapping.errorText());
  }
  if (mapping.base() != oldBase) {
    DRAVO_TRACE(debugHandler(), 5, "ConquerReader::doResize() changed base address mapping from ",
                oldBase, " to ", mapping.base());
    ++counters_.conquerBaseMoves;
  }
  ++counters_.conquerRemaps;
  // The mapping may have moved, so the record pointer is taken afresh from the header and stored
  // together with its size.
  notifications_[activeTable_] = {activeHeader().records(), size};
  searchWanted_ = true;
  DRAVO_TRACE(debugHandler(), 5, "ConquerReader::doResize() successful");
}

// True if there was a swap, or if doResize() finds a new size and so asks for a search. For
// example, index 8 fails against a mapped capacity of 8; if the header now says 16, the table is
// mapped anew and the caller retries. If nothing has changed the answer is false and the caller
// rethrows. A detached shadow is ruled out first, because its queue is no longer mapped.
bool ConquerReader::recover() {
  if (shadow_.detached()) return false;
  if (!swapped()) doResize();
  return swapped();
}

// Returns at once while the position still holds. After a remap it takes two rounds: doResize()
// sets `searchWanted_`, the check after loading the count starts over, and the second round finds
// the version unchanged and goes on to the search.
bool ConquerReader::findPosition() {
  while (swapped()) {
    ++counters_.conquerSwaps;
    // Acquire: pairs with the writer's store of the swap word, after it has filled that table.
    const Mem::VerU32 swap = header(0)->swap.load();
    // Noted before anything is read from the table, so that a later swap shows up in swapped().
    // The flag is cleared before doResize(), which may set it again.
    swapCount_ = swap.version;
    searchWanted_ = false;
    if (swap.value >= kNumTables) {
      Corruption::throwException("ConquerTable::getTable() bad tableId: ",
                                 static_cast<S32>(swap.value));
    }
    activeTable_ = swap.value;
    doResize();

    currentPos_ = 0;
    // The count may exceed the mapped capacity if the file has grown since. Then search() throws
    // on the last index, and the caller's recover() maps the rest.
    const U32 count = activeHeader().loadCount();
    if (swapped()) continue;
    if (count == 0) return false;

    const bool exact = search(count);
    if (swapped()) {
      DRAVO_TRACE(debugHandler(), 7, "ConquerReader::findPosition() conquerSwapped again");
      continue;
    }
    DRAVO_TRACE(
        debugHandler(), exact ? 7 : 9, "ConquerReader::findPosition() ", exact ? "mid" : "low",
        " pos:", currentPos_, " sequence:",
        currentPos_ < active().capacity.value ? active()[currentPos_].loadSequence() : ~U64{0});
  }
  return true;
}

// Expects `currentPos_` to be 0 and `count` to be above 0. Leaves `currentPos_` at the first
// record with a sequence above `lastSeq_`, except where the reader is ahead of the queue.
bool ConquerReader::search(U32 count) {
  // A reader that is ahead of the whole queue stays at the start, where doConquer() reports it.
  if (lastSeq_ < active()[0].loadSequence() || lastSeq_ > active()[count - 1].loadSequence()) {
    return false;
  }
  // Records before `currentPos_` are at most `lastSeq_`, those from `end` on are above it. With
  // sequences 10, 20, 30, 40 and `lastSeq_` 25, mid 1 (20) moves the position to 2, then mid 2
  // (30) moves `end` to 2, and the next record is 30.
  for (U32 end = count; currentPos_ < end;) {
    ++counters_.conquerSearchSteps;
    const U32 mid = currentPos_ + (end - 1 - currentPos_) / 2;
    const U64 sequence = active()[mid].loadSequence();
    if (sequence > lastSeq_) {
      end = mid;
    } else {
      currentPos_ = mid + 1;
      if (sequence == lastSeq_) return true;
    }
  }
  return false;
}

U64 ConquerReader::latestSequence() {
  for (;;) {
    try {
      // Called to get the active table mapped. Whether it is empty is decided by the count loaded
      // next.
      findPosition();
      const U32 count = activeHeader().loadCount();
      const U64 latest = count == 0 ? 0 : active()[count - 1].loadSequence();
      if (!swapped()) return latest;
    } catch (const Corruption&) {
      if (!recover()) throw;
    }
  }
}

bool ConquerReader::validateNotif() const {
  // While a notification is being applied `currentPos_` has not moved on yet, so this is its own
  // record. The slot is read before the swap check, which would otherwise say nothing about the
  // value read.
  return active()[currentPos_].loadSlot() != kTombstone && !swapped();
}

bool ConquerReader::quiesced() const {
  if (swapped()) {
    DRAVO_TRACE(debugHandler(), 5, "ConquerReader::quiesced() conquer swapped");
    return false;
  }
  const U32 count = activeHeader().loadCount();
  const U32 newest = count == 0 ? 0 : count - 1;
  // This method is const and cannot map anything. A newest record beyond the mapping has not been
  // consumed yet, so the answer is no rather than an exception.
  if (newest >= active().capacity.value) {
    DRAVO_TRACE(debugHandler(), 5, "ConquerReader::quiesced() latest notification out-of-range");
    return false;
  }
  const U64 writerSeq = active()[newest].loadSequence();
  DRAVO_TRACE(debugHandler(), 5, "ConquerReader::quiesced() writerSeq:", writerSeq,
              " shadowSeq:", counters_.sequence);
  return writerSeq == counters_.sequence && !swapped();
}

}  // namespace Pelko
