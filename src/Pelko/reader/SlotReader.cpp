/*
 * Maps the slot file read-only and keeps that mapping in step with the slot count in its header.
 * attach() maps just the header, validate() checks it and hands the identity on to the slabs, and
 * remap(), reached through doResize(), maps the slots themselves. Whatever changes the mapping
 * must also rebase the two anchors, since they are tied to its address and size.
 */
#include "Pelko/reader/SlotReader.h"

namespace Pelko {

SlotReaderTable::SlotReaderTable(Dravo::Platform::DebugHandler& handler, const RootPath& rootPath,
                                 const StoredForm& form, Reader::Counters& counters)
    : SlotTable(handler, rootPath, /*local=*/false),
      form_(form),
      counters_(counters),
      slabs_(handler, rootPath, form.maxSize) {}

bool SlotReaderTable::attach() {
  if (mapping_.memSize() == 0) {
    DRAVO_TRACE(debugHandler(), 0, "SlotReader::attach() no shared memory region");
    return false;
  }
  header_ = static_cast<Header*>(mapping_.attach(Header::kSize, Mem::Mode::readOnly));
  // Until remap() replaces this, the range check in operator[] stops hardly any index, so
  // doResize() has to run before a slot is touched; TableReader::read() calls it ahead of the
  // first attempt.
  numSlots_ = kNoneMapped;
  if (!header_) {
    DRAVO_TRACE(debugHandler(), 0,
                "SlotReader::attach() cannot attach to shmem size:", Header::kSize);
    return false;
  }
  Header(*header_).trace(debugHandler());
  return true;
}

bool SlotReaderTable::validate(SharedMem::FenixId fenixId, std::string& reason) {
  // The copy comes before the file's length, which then covers the copy's count.
  const Header header(*header_);
  slabs_.fenixIdIs(fenixId);
  return header.validate(debugHandler(), mapping_.memSize(), fenixId, reason);
}

void SlotReaderTable::detach() {
  DRAVO_TRACE(debugHandler(), 5, "SlotReader::detach() delegating to SlotTable::detach()");
  SlotTable::detach();
  // With a count of zero, operator[] refuses every index.
  numSlots_ = {};
  rebaseAnchors();
  slabs_.detach();
}

// The file covers a count before it is published and never gets shorter, so a length taken after
// the count that is too short for it is damage, and never a race.
void SlotReaderTable::remap() {
  const Header header(*header_);
  const U32 count = header.numSlots.value;
  const U64 needed = fileSize(count);
  if (const U64 size = mapping_.memSize(); size < needed) {
    Dravo::CorruptionDetectedException::throwException(
        "SlotReader::doResize() requesting to map ", mapping_.getFilename(), " ", count,
        " slots. Requested file resize to ", needed, " but real file size is ", size);
  }
  DRAVO_TRACE(debugHandler(), 2, "SlotReader::doResize() ", rootPath_, " from ", numSlots_,
              " slots to ", count);

  auto* const base = static_cast<Header*>(mapping_.resize(needed));
  if (!base) {
    Dravo::MemoryResourceException::throwException(
        "SlotReader::doResize() failed to resize ", mapping_.getFilename(), " from ", numSlots_,
        " to ", count, " slots, needed ", needed, " bytes. Reason: ", mapping_.errorText());
  }
  if (base != header_) {
    DRAVO_TRACE(debugHandler(), 5, "SlotReader::doResize() changed base address mapping from ",
                header_, " to ", base);
    ++counters_.slotRemaps;
  }
  ++counters_.slotResizes;
  header.trace(debugHandler());
  // The members change only after both checks have passed, so a throw above leaves the old count
  // in place and the next doResize() tries again.
  header_ = base;
  // Taken from the copy, not loaded afresh: if the writer has moved on since, the next doResize()
  // sees a difference and maps again.
  numSlots_ = header.numSlots;
  rebaseAnchors();
  DRAVO_TRACE(debugHandler(), 5, "SlotReader::doResize() successful");
}

void SlotReaderTable::rebaseAnchors() {
  cacheVersionAnchor_.rebase(header_, mapping_.mappedSize());
  secondVersionAnchor_.rebase(header_, mapping_.mappedSize());
}

void SlotReaderTable::refreshMappedSizes() const {
  counters_.slotsMappedSize = mapping_.mappedSize();
  for (U32 slab = 0; slab < Plint::kNumSlabs; ++slab) {
    counters_.slabMappedSizes[slab] = slabs_.mappedSize(slab);
  }
}

// A link followed while the table shrinks can lead here as well as damage can. TableReader::read()
// therefore catches the exception, and passes it on only if its doResize() finds nothing changed.
void SlotReaderTable::throwOutOfRange(U32 index) const {
  Dravo::CorruptionDetectedException::throwException(
      "SlotReader::Slots::operator[] out-of-range index:", index, " numSlots:", numSlots_.value);
}

}  // namespace Pelko
