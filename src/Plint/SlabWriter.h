#pragma once

#include <functional>
#include <string>

#include "Plint/Slab.h"

namespace Plint {

/// The writer of one slab file. The file starts at one page, doubles when it is full, and halves
/// when no more than a quarter of it is in use.
class SlabWriter final : public Slab {
 public:
  /// Points `slot` at the copy of its entry, which is complete. The original is still there.
  using MoveCallback = std::function<void(U32 slot, U32 newIndex)>;

  SlabWriter(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& rootPath, U32 slabIndex,
             bool local, U32 maxPayloadSize, MoveCallback moveCallback);

  /// Takes over a sound file of that identity, or makes a new one. True if that replaced a file.
  bool attach(SharedMem::FenixId fenixId);
  void detach() override;
  /// Removes the file, also if this slab lives in process memory.
  void cleanup() const;

  /// The index of an entry that now holds `payloadSize` bytes, for the caller to fill. May move the
  /// mapping. Throws MemoryResourceException, with nothing changed, if the file cannot grow.
  U32 alloc(U32 payloadSize);
  /// No slot may point at the entry any more. May move other entries, and the mapping.
  void dealloc(U32 index);

  SlabEntry getEntry(U32 index) const { return entryAt(index, numEntries_, entrySize_); }
  /// An occupied entry whose payload lies within it; anything else is corruption.
  SlabEntry lookup(U32 index) const {
    const SlabEntry entry = getEntry(index);
    // The mark of a free entry makes it larger than any payload.
    if (entry.firstWord() > maxPayloadSize_) [[unlikely]]
      throwUnusable(index);
    return entry;
  }

  U32 numOccupied() const { return header_->numOccupied; }

  /// Checks the header, the free list and every entry of an attached slab.
  bool validate(SharedMem::FenixId fenixId, std::string& reason) const;
  /// For a slab that no slot points into: removes a file of another identity, and throws
  /// CorruptionDetectedException unless one of this identity is sound and empty.
  void validateUnattached(SharedMem::FenixId fenixId, std::string& reason);
  void validateFile() const;

 private:
  U32 initialEntries() const;
  bool takeOver(SharedMem::FenixId fenixId, U64 existingSize);
  void format(SharedMem::FenixId fenixId);
  std::string cannotAttachText(const char* operation, U64 size) const;
  bool validateHeader(U64 size, SharedMem::FenixId fenixId, std::string& reason) const;
  void checkUnreferenced(SharedMem::FenixId fenixId, std::string& reason);

  void numEntriesIs(U32 count);
  void resize(U32 from, U64 to);
  U32 addFreeEntries(U32 start, U32 end);
  void freeListIs(U32 index);
  U32 popFreeEntry();
  void grow();
  void shrink();
  void dropFreeEntriesFrom(U32 limit);

  [[noreturn, gnu::cold]] void throwUnusable(U32 index) const;
  [[noreturn, gnu::cold]] void throwFreeListExhausted() const;

  const U32 maxPayloadSize_;
  const U32 entrySize_;
  const MoveCallback moveCallback_;
  /// What is mapped. Bounds come from here and never from the file.
  U32 numEntries_ = 0;
  /// The occupancy at which the slab halves; 0 if it does not.
  U32 shrinkThreshold_ = 0;
};

}  // namespace Plint
