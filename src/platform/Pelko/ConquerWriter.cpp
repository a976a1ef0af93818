#include "platform/Pelko/ConquerWriter.h"

#include <algorithm>
#include <new>

#include "base/Assert.h"
#include "platform/Pelko/SlotLink.h"

namespace Pelko {

using Mem::Atomics::store32;
using Mem::Atomics::store64;

namespace {

// Slot indexes leave a link's top bit free.
constexpr U32 kSlotLimit = SlotLink::kTerminatorBit;
// No writer lives to count this far.
constexpr U64 kSequenceLimit = U64{1} << 63;
// How long the files keep the room that a burst needed, in seconds, in case another follows.
constexpr double kTrimDelay = 1;

// The capacity for `needed` records and as many again, filled up to whole pages.
U32 capacityFor(U32 needed) {
  const U64 bytes = Conquer::kHeaderSize + U64{2} * needed * Conquer::kRecordSize;
  const U64 capacity = (Mem::roundUpToPage(bytes) - Conquer::kHeaderSize) / Conquer::kRecordSize;
  return static_cast<U32>(std::min<U64>(capacity, ConquerWriter::kNoPosition - 1));
}

}  // namespace

// What is done from the event loop, and so never inside one of the table's operations.
class ConquerWriter::Chores final : private Dravo::Platform::CallbackHandler,
                                    private Dravo::Platform::TimeoutHandler {
 public:
  explicit Chores(ConquerWriter& queue) : queue_(queue) {}

  void checkCorralSoon() { corral_->schedule(); }
  void trimLater() {
    if (!trim_->armed()) trim_->arm(kTrimDelay);
  }

 private:
  void callback() override { queue_.clearCorralIfPassed(); }
  void timeout() override { queue_.trim(); }

  ConquerWriter& queue_;
  const std::shared_ptr<Dravo::Platform::CallbackControl> corral_ = getCallbackControl(*this);
  const std::shared_ptr<Dravo::Platform::TimerControl> trim_ = getTimerControl(*this);
};

ConquerWriter::ConquerWriter(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                             Writer::Counters& counters, bool local, bool conquer,
                             PelkoShrinker& shrinker)
    : WriterKickSm(handler, root, local, conquer),
      counters_(counters),
      shrinker_(shrinker),
      fenixFile_(handler, root),
      local_(local),
      enabled_(conquer && !local),
      files_(handler, root, false) {}

ConquerWriter::~ConquerWriter() = default;

// Start and end.

bool ConquerWriter::attach(SharedMem::FenixId fenixId) {
  detach();
  dropReaders();
  sequence_ = 0;
  if (!enabled_) {
    // A queue that missed this writer's changes must not be taken over by the next.
    if (!local_) cleanup();
    return false;
  }

  chores_ = std::make_unique<Chores>(*this);
  bool lost = false;
  if (!takeOver(fenixId)) {
    const bool published = fenixFile_.read() == fenixId;
    lost = published || files_.file(0).memSize() != 0 || files_.file(1).memSize() != 0;
    // The caller goes on to a new identity. Should it die first, the next writer must not take
    // these files for the queue that the table's shadows know, so they get none.
    format(published ? 0 : fenixId);
  }
  store64(primary().writerAttached, 1);
  counters_.sequence = sequence_;
  handleReaderProgress();
  return lost;
}

bool ConquerWriter::takeOver(SharedMem::FenixId fenixId) {
  const auto map = [this](TableId id, U32 capacity) {
    const U64 size = Conquer::fileSizeFor(capacity);
    Mem::SharedMemWrapper& file = files_.file(id);
    requireMapped(file.attach(size, Mem::Mode::readWrite), file, "ConquerWriter::attach()", size);
  };
  for (TableId id : {0, 1}) {
    if (files_.file(id).memSize() == 0) return false;
    map(id, 0);
  }
  std::string reason;
  if (!files_.validateHeaders(fenixId, reason)) return false;
  for (TableId id : {0, 1}) map(id, files_.header(id)->size.value);

  activate(primary().swap.value);
  sequence_ = newestRecorded();
  if (!passes(debugHandler(), "ConquerWriter::attach()", recordsFault(kSlotLimit), reason)) {
    return false;
  }
  const bool interrupted = primary().writerAttached || (corralStart() != 0 && corralEnd() == 0);
  if (!interrupted) return indexRecords();
  forceResync();
  return true;
}

bool ConquerWriter::indexRecords() {
  for (U32 index = 0; index < count_; ++index) {
    const Record& record = records()[index];
    if (record.slot == Conquer::kTombstone || inCorral(record.loadSequence())) continue;
    if (!coverSlot(record.slot)) return false;
    positionIs(record.slot, index);
  }
  return true;
}

// Replaces the queue with one tombstone that no reader can have seen, and raises minSeq to it.
// Every step leaves a queue that the next writer can treat in the same way.
void ConquerWriter::forceResync() {
  DRAVO_TRACE(debugHandler(), 1, "ConquerWriter::attach() unclean start, readers resynchronize");
  store64(primary().writerAttached, 1);
  store64(primary().corralEnd, 0);
  store64(primary().corralStart, 0);
  abandonReaders();
  ++sequence_;
  append(Conquer::kTombstone);
  store64(primary().minSeq, sequence_);
}

void ConquerWriter::format(SharedMem::FenixId fenixId) {
  unmap();
  const U32 capacity = capacityFor(0);
  const U64 size = Conquer::fileSizeFor(capacity);
  for (TableId id : {0, 1}) {
    void* const base = files_.file(id).attachFresh(size);
    requireMapped(base, files_.file(id), "ConquerWriter::attach()", size);
    auto* const header = new (base) Conquer::Header;
    header->stamp = {Conquer::kMagic, fenixId};
    // Last, as the file is unusable without a size.
    header->size.publish(capacity);
  }
  activate(0);
  sequence_ = 0;
}

void ConquerWriter::activate(TableId id) {
  activeId_ = id;
  active_ = files_.header(id);
  count_ = active_->count;
  capacity_ = active_->size.value;
}

void ConquerWriter::detach() {
  if (active_) store64(primary().writerAttached, 0);
  chores_.reset();
  unmap();
}

void ConquerWriter::unmap() {
  files_.detach();
  active_ = nullptr;
  count_ = capacity_ = 0;
  corralOpen_ = false;
  positions_.detach();
  numPositions_ = 0;
}

void ConquerWriter::cleanup() const {
  for (TableId id : {0, 1}) files_.file(id).removeFile();
}

// Making room.

void ConquerWriter::notifySlowly(U32 slot) {
  const bool covered = coverSlot(slot);
  if (!covered || (count_ == capacity_ && !compact())) {
    DRAVO_TRACE(debugHandler(), 0, "ConquerWriter::notify() no room, readers must resynchronize");
    ++counters_.queueOverflows;
    abandonReaders();
  }
  if (covered) return appendInPlaceOfPrevious(slot);
  append(Conquer::kTombstone);
  store64(primary().minSeq, sequence_);
}

bool ConquerWriter::coverSlot(U32 slot) {
  if (slot < numPositions_) return true;
  const U64 bytes = Mem::roundUpToPage(std::bit_ceil(U64{slot} + 1) * sizeof(U32));
  if (!positions_.resize(bytes)) return false;
  numPositions_ = static_cast<U32>(bytes / sizeof(U32));
  return true;
}

// Empties the queue, which needs no memory. The readers lose their connections first, so none can
// report having got past the gap.
void ConquerWriter::abandonReaders() {
  dropReaders();
  advanceMinSeq();
  moveToSpare();
  handleReaderProgress();
}

void ConquerWriter::advanceMinSeq() {
  const U64 passed = std::min(lowestSequence(), newestRecorded());
  if (passed > primary().minSeq) store64(primary().minSeq, passed);
}

U32 ConquerWriter::firstAfter(U64 sequence) const {
  const auto upTo = [sequence](const Record& record) { return record.loadSequence() <= sequence; };
  return std::partition_point(records().begin(), records().end(), upTo) - records().begin();
}

// What a compaction would keep, at most.
U32 ConquerWriter::countNeeded() const {
  const auto live = [](const Record& record) { return record.slot != Conquer::kTombstone; };
  return 1 + std::count_if(records().begin() + firstAfter(primary().minSeq), records().end(), live);
}

bool ConquerWriter::resizeSpare(U32 capacity) {
  Mem::SharedMemWrapper& file = files_.file(activeId_ ^ 1);
  const U64 size = Conquer::fileSizeFor(capacity);
  if (size > file.mappedSize() && !file.resize(size)) return false;
  Conquer::Header& spare = *files_.header(activeId_ ^ 1);
  store32(spare.count, 0);
  if (spare.size.value != capacity) spare.size.publish(capacity);
  if (size < file.mappedSize()) file.resize(size);
  return true;
}

bool ConquerWriter::compact() {
  advanceMinSeq();
  const U32 capacity = capacityFor(countNeeded());
  const bool roomy = files_.file(activeId_ ^ 1).mappedSize() >= Conquer::fileSizeFor(capacity);
  if (!roomy && !resizeSpare(capacity)) return false;
  moveToSpare();
  return true;
}

// Copies the live records after minSeq, and the newest in any case, and swaps the files.
void ConquerWriter::moveToSpare() {
  const TableId spareId = activeId_ ^ 1;
  Conquer::Header& spare = *files_.header(spareId);
  const U32 room =
      (files_.file(spareId).mappedSize() - Conquer::kHeaderSize) / Conquer::kRecordSize;
  const std::span<const Record> from = records();
  Record* const to = spare.records();
  const U32 firstNeeded = firstAfter(primary().minSeq);

  for (U32 index = 0; index < firstNeeded; ++index) {
    if (position(from[index].slot) == index) positionIs(from[index].slot, kNoPosition);
  }
  // The spare was sized for them; only damage to the file since then could fill it. A tombstone is
  // copied and then overwritten, which is cheaper than a branch that cannot be predicted.
  U32 kept = 0;
  for (U32 index = firstNeeded; index < count_ && kept + 2 < room; ++index) {
    to[kept] = from[index];
    kept += from[index].slot != Conquer::kTombstone;
  }
  const bool corral = corralStart() != 0;
  for (U32 index = 0; index < kept; ++index) {
    if (corral && inCorral(to[index].loadSequence())) continue;
    if (to[index].slot < numPositions_) positionIs(to[index].slot, index);
  }
  if (count_ > 0 && (firstNeeded == count_ || from.back().slot == Conquer::kTombstone)) {
    to[kept++] = {from.back().sequenceLow, from.back().sequenceHigh, Conquer::kTombstone};
  }

  store32(spare.count, kept);
  // Release: pairs with a reader's load of the swap word; publishes the copies.
  primary().swap.publish(spareId);
  Mem::Atomics::overwriteFence();
  activeId_ = spareId;
  active_ = &spare;
  count_ = kept;
  capacity_ = room;
  ++counters_.queueSwaps;
}

// Gives back the pages that a burst or a slow reader needed.
void ConquerWriter::trim() {
  advanceMinSeq();
  const U32 capacity = capacityFor(countNeeded());
  if (capacity < capacity_ / 2 && resizeSpare(capacity)) {
    moveToSpare();
    kickAll();
  }
  resizeSpare(capacityFor(0));
}

void ConquerWriter::handleReaderProgress() {
  if (!active_) return;
  if (corralEnd() != 0) chores_->checkCorralSoon();
  if (std::max(primaryMappedSize(), secondaryMappedSize()) > Mem::pageSize_) chores_->trimLater();
}

// The corral.

void ConquerWriter::markShrinkStart() {
  if (!active_) return;
  corralOpen_ = true;
  store64(primary().corralEnd, 0);
  store64(primary().corralStart, sequence_ + 1);
  DRAVO_TRACE(debugHandler(), 5, "ConquerWriter::markShrinkStart() corralStart:", corralStart());
}

void ConquerWriter::markShrinkEnd() {
  if (!active_) return;
  corralOpen_ = false;
  if (sequence_ >= corralStart()) {
    store64(primary().corralEnd, sequence_);
    chores_->checkCorralSoon();
  } else {
    store64(primary().corralStart, 0);
  }
  DRAVO_TRACE(debugHandler(), 5, "ConquerWriter::markShrinkEnd() corralStart:", corralStart(),
              " corralEnd:", corralEnd());
}

bool ConquerWriter::inCorral(U64 sequence) const {
  return corralStart() != 0 && sequence >= corralStart() &&
         (corralEnd() == 0 || sequence <= corralEnd());
}

void ConquerWriter::clearCorralIfPassed() {
  if (corralEnd() == 0 || lowestSequence() < corralEnd()) return;
  advanceMinSeq();
  const U32 end = firstAfter(corralEnd());
  for (U32 index = firstAfter(corralStart() - 1); index < end; ++index) {
    store32(active_->records()[index].slot, Conquer::kTombstone);
  }
  store64(primary().corralEnd, 0);
  store64(primary().corralStart, 0);
  shrinker_.shrink();
}

// Questions and checks.

bool ConquerWriter::quiesced() const {
  const U64 lowest = lowestSequence();
  DRAVO_TRACE(debugHandler(), 5, "ConquerWriter::quiesced() sequence_:", sequence_,
              " lowestSeq:", lowest);
  return lowest == kNoReader || lowest == sequence_;
}

bool ConquerWriter::clientQuiesced(const std::string& readerName) const {
  if (readerName.empty()) return false;
  const U64 lowest = lowestSequence(readerName);
  DRAVO_TRACE(debugHandler(), 5, "ConquerWriter::clientQuiesced() readerName:", readerName,
              " sequence_:", sequence_, " lowestSeq:", lowest);
  return lowest == sequence_;
}

bool ConquerWriter::validate(SharedMem::FenixId fenixId, U32 mostSlots, std::string& reason) const {
  if (!enabled_) return true;
  if (active_ && !files_.validateHeaders(fenixId, reason)) return false;
  return passes(debugHandler(), "ConquerWriter::validate()",
                active_ ? recordsFault(mostSlots) : "not attached", reason);
}

std::string ConquerWriter::recordsFault(U32 slotLimit) const {
  using Dravo::concat;
  if (primary().swap.value != activeId_ || active_->count != count_) {
    return concat("changed behind the writer, swap:", primary().swap, " count:", active_->count);
  }
  U64 newest = 0;
  for (const Record& record : records()) {
    const U64 sequence = record.loadSequence();
    if (sequence <= newest || sequence >= kSequenceLimit) {
      return concat("bad sequence:", sequence, " after:", newest);
    }
    if (record.slot != Conquer::kTombstone && record.slot >= slotLimit) {
      return concat("bad slot:", record.slot, " seq:", sequence, " mostSlots:", slotLimit);
    }
    newest = sequence;
  }
  if (primary().minSeq > newest) return concat("bad minSeq:", primary().minSeq, " newest:", newest);
  const bool corralFits = corralEnd() == 0 ? corralStart() <= newest + 1
                                           : corralStart() != 0 && corralStart() <= corralEnd() &&
                                                 corralEnd() <= newest;
  if (!corralFits) return concat("bad corralStart:", corralStart(), " corralEnd:", corralEnd());
  return {};
}

bool ConquerWriter::validateFile() const {
  const auto present = [this](const Mem::SharedMemWrapper& file) {
    return Mem::validateFile(debugHandler(), file.getFilename(), file.mappedSize());
  };
  return !enabled_ || (present(files_.file(0)) && present(files_.file(1)));
}

void ConquerWriter::refreshCounters() const {
  counters_.queuePrimaryMappedSize = primaryMappedSize();
  counters_.queueSecondaryMappedSize = secondaryMappedSize();
  counters_.queueCapacity = capacity_;
  counters_.queueRecords = count_;
  counters_.queueActiveTable = activeId_;
  counters_.queueReaders = numReaders();
}

void ConquerWriter::dumpToCoreIs(bool dump) {
  for (TableId id : {0, 1}) files_.file(id).dumpToCoreIs(dump);
}

}  // namespace Pelko
