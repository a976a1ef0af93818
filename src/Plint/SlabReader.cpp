/*
 * Attaches a reader to a slab file that a writer may be extending meanwhile. attach() maps the
 * header alone, validates a copy of it, and then lets doResize() map the entries. The entry size
 * and payload limit are fixed by validate() and used from then on, while the entry count is read
 * again at each resize.
 */
#include "Plint/SlabReader.h"

#include "base/Exception.h"

namespace Plint {
namespace {

using Corruption = Dravo::CorruptionDetectedException;

}  // namespace

// The question mark stands in for the entry size until validate() has read it.
SlabReader::SlabReader(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& rootPath,
                       U32 slabIndex, U32 maxValueSize)
    : Slab(handler, rootPath, slabIndex, /*local=*/false,
           Dravo::concat("SlabReader-", slabIndex, "-?")),
      maxValueSize_(maxValueSize) {}

void SlabReader::attach(SharedMem::FenixId fenixId) {
  try {
    mapHeader();
    validate(fenixId);
    doResize();
  } catch (...) {
    // A half-finished attach must not leave `header_` set, or ReaderAllocator::getValue() would
    // take the slab for attached and not try again.
    detach();
    throw;
  }
}

void SlabReader::mapHeader() {
  if (mapping_.memSize() == 0) {
    Corruption::throwException(name_, "::attach() no shared memory region");
  }
  // Only the header can be mapped at first, since the length of the rest depends on its fields.
  header_ = static_cast<SlabHeader*>(mapping_.attach(SlabHeader::kSize, Mem::Mode::readOnly));
  if (!header_) {
    Corruption::throwException(name_, "::attach() cannot attach to shmem size:", SlabHeader::kSize);
  }
  SlabHeader(*header_).trace(debugHandler());
  DRAVO_TRACE(debugHandler(), 1, name_, "::attach() ", rootPath_, " successfully attached");
}

void SlabReader::validate(SharedMem::FenixId fenixId) {
  const SlabHeader header(*header_);
  name_ = Dravo::concat("SlabReader-", slabIndex_, "-", header.entrySize);
  std::string reason;
  if (!header.validate(debugHandler(), mapping_.memSize(), fenixId, reason)) {
    Corruption::throwException(name_, "::validate() failed: ", reason);
  }
  // A smaller size would wrap the subtraction below: 4 - 8 gives 4294967292.
  if (header.entrySize < SlabEntry::kHeaderSize) {
    Corruption::throwException(name_, "::validate() failed: bad entrySize: ", header.entrySize);
  }
  entrySize_ = header.entrySize;
  // Entries of 72 bytes allow payloads of 64, or of 50 if that is the table's largest value.
  maxPayloadSize_ = std::min(entrySize_ - SlabEntry::kHeaderSize, maxValueSize_);
}

// The file covers a count before it is published and never gets shorter, so a length taken after
// the count that is too short for it is damage, and never a race.
void SlabReader::doResize() {
  // A fresh copy, because the count may have grown since validate().
  const SlabHeader header(*header_);
  const U32 count = header.numEntries.value;
  const U64 needed = fileSize(count, entrySize_);
  if (const U64 size = mapping_.memSize(); size < needed) {
    Corruption::throwException(name_, "::doResize() bad shmem size:", size, " wanted:", needed);
  }
  DRAVO_TRACE(debugHandler(), 2, name_, "::doResize() ", rootPath_, " from ", numEntries_.value,
              " entries to ", count);

  // Maps just what this count needs, even if the file is already longer.
  auto* const base = static_cast<SlabHeader*>(mapping_.resize(needed));
  if (!base) {
    Dravo::MemoryResourceException::throwException(name_, "::doResize() failed to resize from ",
                                                   numEntries_, " to ", count, " entries");
  }
  if (base != header_) {
    DRAVO_TRACE(debugHandler(), 5, name_, "::doResize() changed base address mapping from ",
                header_, " to ", base);
  }
  header.trace(debugHandler());
  // The mapping may have moved, so the old address must not be used again. The address and the
  // count change only after the mapping succeeded.
  header_ = base;
  numEntries_ = header.numEntries;
}

void SlabReader::detach() {
  DRAVO_TRACE(debugHandler(), 5, name_, "::detach() delegating to Slab::detach()");
  Slab::detach();
  // The count describes the mapping and must not outlast it.
  numEntries_ = {};
}

// Takes the first word that the caller loaded, as the entry may have changed since. The free bit
// is tested first: 0x80000005 is a free entry that links to 5, not a huge payload size.
void SlabReader::throwBadEntry(U32 index, U32 firstWord) const {
  if (firstWord & SlabEntry::kFreeBit) {
    Corruption::throwException(name_,
                               "::getValue() encountered unoccupied entry at index: ", index);
  }
  Corruption::throwException(name_, "::getValue() encountered payloadSize:", firstWord,
                             ", but max payloadSize:", maxPayloadSize_, " at index: ", index);
}

}  // namespace Plint
