#pragma once

#include <algorithm>
#include <cstring>

#include "Plint/Slab.h"

namespace Plint {

/// A read-only view of one slab file. All damage is a Dravo::CorruptionDetectedException.
///
/// It never leaves its mapping or overruns a buffer, whatever the file holds or comes to hold: it
/// works only with a count and an entry size that it has checked against the file's length. Whether
/// the bytes it copied are a whole value is for the slot's state word to say.
class SlabReader final : public Slab {
 public:
  /// `maxValueSize` is the room in the buffers that getValue() will be given.
  SlabReader(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& rootPath, U32 slabIndex,
             U32 maxValueSize);

  /// Maps the file if it is sound and carries that writer's identity; otherwise stays detached.
  void attach(SharedMem::FenixId fenixId);
  void detach() override;

  U64 mappedSize() const { return mapping_.mappedSize(); }

  /// Copies the payload of an entry, or its first `limit` bytes, and returns its whole length. The
  /// slab must be attached.
  U32 getValue(U32 index, void* destination, U32 limit) {
    if (header_->numEntries.load() != numEntries_) [[unlikely]]
      doResize();
    const SlabEntry entry = entryAt(index, numEntries_.value, entrySize_);
    // The mark of a free entry makes this larger than any payload.
    const U32 length = entry.firstWord();
    if (length > maxPayloadSize_) [[unlikely]]
      throwBadEntry(index, length);
    std::memcpy(destination, entry.payload(), std::min(length, limit));
    return length;
  }

 private:
  void mapHeader();
  void validate(SharedMem::FenixId fenixId);
  void doResize();
  [[noreturn, gnu::cold]] void throwBadEntry(U32 index, U32 firstWord) const;

  const U32 maxValueSize_;
  /// What is mapped.
  Mem::VerU32 numEntries_;
  U32 entrySize_ = 0;
  /// What both an entry and the caller's buffer have room for.
  U32 maxPayloadSize_ = 0;
};

}  // namespace Plint
