/*
 * Routes each value to the slab of its size class and attaches that slab on first use, under the
 * identity held here. An offset names a slab and an index within it, so lookups and deallocations
 * need no search. Validation adds up the slabs' occupancy and compares it with the expected total.
 */
#include "Plint/WriterAllocator.h"

#include "base/Assert.h"

namespace Plint {

using Corruption = Dravo::CorruptionDetectedException;

WriterAllocator::WriterAllocator(Dravo::Platform::DebugHandler& handler,
                                 const Mem::RootPath& rootPath, bool local, U32 maxValueSize,
                                 const SlabWriter::MoveCallback& moveCallback)
    : Debuggable(handler), sizes_(maxValueSize) {
  for (U32 index = 0; index < kNumSlabs; ++index) {
    slabs_[index] = std::make_unique<SlabWriter>(handler, rootPath, index, local,
                                                 sizes_.maxPayloadSize(index), moveCallback);
  }
}

SlabEntry WriterAllocator::alloc(U32 size, Offset& offset) {
  DRAVO_ASSERT(size != 0, "WriterAllocator::alloc() doing an allocation of size 0 is forbidden");
  const U32 slabIndex = sizes_.sizeToIndex(size);
  SlabWriter& slab = maybeAttach(slabIndex);
  // alloc() may move the mapping, so the entry's address is taken only afterwards.
  offset = {slabIndex, slab.alloc(size)};
  return slab.getEntry(offset.index());
}

void WriterAllocator::attach(SlabWriter& slab) const {
  // Validation has removed the files of other identities, so one that is replaced was damaged.
  if (slab.attach(fenixId_)) {
    Corruption::throwException("SlabWriter::maybeAttach() corrupted slab: ", slab.name(),
                               " was detected when lazily attaching");
  }
}

void WriterAllocator::validate(SharedMem::FenixId fenixId, U32 expected,
                               std::string& reason) const {
  // 64 bits wide, so that the sum over the slabs can't wrap round to `expected`.
  U64 seen = 0;
  for (const auto& slab : slabs_) {
    if (!slab->attached()) {
      // Adds nothing to `seen`: an unattached slab has no file, is empty, has its file removed, or
      // makes this throw.
      slab->validateUnattached(fenixId, reason);
    } else if (slab->validate(fenixId, reason)) {
      seen += slab->numOccupied();
    } else {
      Corruption::throwException(reason);
    }
  }
  if (seen != expected) {
    Corruption::throwException("WriterAllocator::validate() validation failed, expected: ",
                               expected, " allocated SlabEntries but only saw: ", seen);
  }
}

void WriterAllocator::validateFiles() const {
  for (const auto& slab : slabs_) slab->validateFile();
}

void WriterAllocator::detach() {
  for (const auto& slab : slabs_) slab->detach();
}

void WriterAllocator::cleanup() const {
  for (const auto& slab : slabs_) slab->cleanup();
}

}  // namespace Plint
