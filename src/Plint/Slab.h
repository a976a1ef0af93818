// A slab file: a header, then equal entries that hold the serialised values of one size class.
// One writer; any number of readers, in other processes, take no lock.
//
// 1. The file covers `numEntries` before that count is published, and never gets shorter.
// 2. An entry is either occupied, and then one slot points at it, or on the free list.
// 3. Nothing here tells a reader that an entry is stable. That is the job of its slot's state word.

#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "Plint/Offset.h"
#include "base/DebugHandler.h"
#include "platform/Mem/Atomics.h"
#include "platform/Mem/Fenix.h"
#include "platform/Mem/RootPath.h"
#include "platform/Mem/SharedMemWrapper.h"

namespace Plint {

/// Ends a slab's free list.
inline constexpr U32 kNoEntry = 0xFFFFFFFF;

/// A view of one entry: {first word, owning slot, payload}. Entries are not aligned.
class SlabEntry {
 public:
  static constexpr U32 kHeaderSize = 8;

  /// The first word is a payload size or, with this bit, the link of the free list.
  static constexpr U32 kFreeBit = 0x80000000;

  explicit SlabEntry(std::byte* start) : start_(start) {}

  /// A reader loads this once and decides on its copy: the writer may change it at any time.
  U32 firstWord() const { return load(0); }

  bool occupied() const { return !(firstWord() & kFreeBit); }
  U32 payloadSize() const { return firstWord(); }
  void payloadSizeIs(U32 size) { store(0, size); }

  U32 nextFree() const { return firstWord() == kNoEntry ? kNoEntry : firstWord() & ~kFreeBit; }
  void nextFreeIs(U32 index) { store(0, index | kFreeBit); }

  U32 slot() const { return load(kSlotAt); }
  void slotIs(U32 slot) { store(kSlotAt, slot); }

  std::byte* payload() const { return start_ + kHeaderSize; }

 private:
  static constexpr U32 kSlotAt = 4;

  U32 load(U32 at) const {
    U32 word;
    std::memcpy(&word, start_ + at, sizeof word);
    return word;
  }
  void store(U32 at, U32 word) { std::memcpy(start_ + at, &word, sizeof word); }

  std::byte* start_;
};

/// What the writer's and the readers' views of one slab file have in common.
class Slab : public Dravo::Debuggable {
 public:
  struct SlabHeader {
    static constexpr U32 kSize = 40;
    static constexpr U64 kMagic = 0x424c53544e494c50;  // "PLINTSLB"
    static constexpr U32 kVersion = 1;

    /// A header whose free list is yet to be threaded.
    SlabHeader(SharedMem::FenixId fenix, U32 entrySize, U32 numEntries);
    /// A private copy of a live header, taken while its entry count stood still.
    SlabHeader(const SlabHeader& live);
    SlabHeader& operator=(const SlabHeader&) = delete;

    /// False, with the reason stored and traced, unless the header is sound and a file of `size`
    /// bytes holds its entries. A `wanted` identity of 0 accepts any.
    bool validate(Dravo::Platform::DebugHandler& handler, U64 size, SharedMem::FenixId wanted,
                  std::string& reason) const;
    /// The same for a file made for another size class than the one of `maxPayloadSize`.
    bool validateClass(Dravo::Platform::DebugHandler& handler, U32 maxPayloadSize,
                       std::string& reason) const;
    void trace(Dravo::Platform::DebugHandler& handler) const;

    U64 magic;
    U32 version;
    SharedMem::FenixId fenix;
    Mem::VerU32 numEntries;
    U32 numOccupied;
    U32 entrySize;
    U32 checksum;  ///< of `entrySize`
    U32 freeList;
  };

  static constexpr U64 fileSize(U64 numEntries, U32 entrySize) {
    return SlabHeader::kSize + numEntries * entrySize;
  }
  /// Whether an Offset can name that many entries, and their file's size fits in 32 bits.
  static constexpr bool canHold(U64 numEntries, U32 entrySize) {
    return numEntries < Offset::kIndexLimit && fileSize(numEntries, entrySize) <= 0xFFFFFFFF;
  }

  virtual ~Slab() = default;
  virtual void detach();

  bool attached() const { return header_ != nullptr; }
  U64 mappedSize() const { return mapping_.mappedSize(); }
  /// Begins every message of this slab.
  const std::string& name() const { return name_; }

 protected:
  /// A detached view of the file "slab" followed by `slabIndex`.
  Slab(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& rootPath, U32 slabIndex,
       bool local, std::string name);

  /// The entry `index` of `numEntries`; corruption if there is no such entry. The caller brings
  /// the count and the size that it validated, since those in the file can change under it.
  SlabEntry entryAt(U32 index, U32 numEntries, U32 entrySize) const {
    if (index >= numEntries) throwBeyondEnd(index, numEntries);
    return SlabEntry(reinterpret_cast<std::byte*>(header_) + fileSize(index, entrySize));
  }

  const Mem::RootPath rootPath_;
  Mem::SharedMemWrapper mapping_;
  SlabHeader* header_ = nullptr;
  std::string name_;
  const U32 slabIndex_;

 private:
  [[noreturn, gnu::cold]] void throwBeyondEnd(U32 index, U32 numEntries) const;
};

static_assert(sizeof(Slab::SlabHeader) == Slab::SlabHeader::kSize);
static_assert(offsetof(Slab::SlabHeader, numEntries) == 16);
static_assert(offsetof(Slab::SlabHeader, freeList) == 36);

}  // namespace Plint
