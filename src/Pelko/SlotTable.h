// The slot file: a header, then one slot for each entry that the table has room for.
// One writer; any number of readers, in other processes, take no lock.
//
// 1. A link changes only as one 64-bit store that also advances its version.
// 2. A slot is complete before a link leads to it. A slot that leaves its chain is unlinked, then
//    loses OCCUPIED, then has its own link advanced, which turns back whoever stands on it.
// 3. The offset of a linked slot changes only under LOOKASIDE, while the header's lookaside record
//    names the new value.
// 4. A value's bytes are reused only after its slot's state word has moved on.
// 5. The file covers `numSlots` before that count is published, and never gets shorter: slots that
//    a shrink gives up read as zeros, and start again from state 0 when the table regrows.
//
// A writer that dies inside an operation leaves the table as it was before or after it, or else a
// file that the next start's validation refuses.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Plint/Offset.h"
#include "base/DebugHandler.h"
#include "platform/Mem/Atomics.h"
#include "platform/Mem/Fenix.h"
#include "platform/Mem/SharedMemWrapper.h"
#include "platform/Mem/VersionAnchor.h"
#include "platform/Pelko/RootPath.h"
#include "platform/Pelko/SlotLink.h"

namespace Pelko {

/// What the writer's and the readers' views of the slot file have in common.
class SlotTable : public Dravo::Debuggable {
 public:
  /// Ends the free list.
  static constexpr U32 kNoSlot = 0xFFFFFFFF;

  struct Slot {
    static constexpr U32 kSize = 24;

    // The state word: two flags under a count of the values that the slot has held.
    static constexpr U32 OCCUPIED = 1;
    static constexpr U32 LOOKASIDE = 2;
    static constexpr U32 kStateStep = 4;

    /// Makes this a slot that has never been used.
    void format();

    SlotLink link;  ///< the next slot of the chain or of the free list
    U32 state;
    U32 rhash;  ///< the key's hash, bit-reversed
    Plint::Offset offset;
    U32 reserved;
  };

  struct Header {
    static constexpr U32 kSize = 216;
    static constexpr U64 kMagic = 0x544c534f4b4c4550;  // "PELKOSLT"
    static constexpr U32 kVersion = 12;
    static constexpr U32 kPlatform = 1;
    static constexpr U32 kFormatTag = 3;
    static constexpr U32 kNameSize = 64;

    /// Formats a header in place, and `numSlots` slots behind it; the free list is left empty.
    /// Throws InvalidInitializeException for a name of more than 63 characters.
    Header(Dravo::Platform::DebugHandler& handler, U32 numSlots, U32 maxSlots, U32 formatTag,
           SharedMem::FenixId fenix, std::string_view valueType, U32 valueSize,
           std::string_view classType);
    /// A private copy of a live header, taken while its slot count stood still.
    Header(const Header& live);
    Header& operator=(const Header&) = delete;

    /// False, with the reason stored and traced, unless the header is sound and a file of `size`
    /// bytes holds its slots. A `wanted` identity of 0 accepts any.
    bool validate(Dravo::Platform::DebugHandler& handler, U64 size, SharedMem::FenixId wanted,
                  std::string& reason) const;
    /// The same for a table made for other values, or with slots of another size.
    bool validateType(Dravo::Platform::DebugHandler& handler, std::string_view wantedType,
                      U32 wantedSize, std::string& reason) const;
    void trace(Dravo::Platform::DebugHandler& handler) const;

    /// The slots of a mapped header.
    Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }

    U64 magic;
    U32 version;
    SharedMem::FenixId fenix;
    U32 platform;
    char valueType[kNameSize];
    char classType[kNameSize];
    U32 valueSize;  ///< of the largest serialised value
    U32 slotSize;
    U32 maxSlots;
    U32 formatTag;
    U32 hash;  ///< checksum of `valueType` to `formatTag`
    U32 occupiedSlots;
    U32 freeSlots;  ///< head of the free list
    U32 mostSlots;  ///< the largest `numSlots` so far
    U32 reserved;
    Mem::VerU32 numSlots;
    Slot lookaside;  ///< only `rhash` and `offset` are used
  };

  static constexpr U64 fileSize(U64 numSlots) { return Header::kSize + numSlots * Slot::kSize; }
  /// Whether a file of that many slots has a size, and so anchor offsets, that fit in 32 bits.
  static constexpr bool canHold(U64 numSlots) { return fileSize(numSlots) <= 0xFFFFFFFF; }

  virtual ~SlotTable() = default;
  virtual void detach();
  virtual U32 capacity() const = 0;

  U64 mappedSize() const { return mapping_.mappedSize(); }

 protected:
  /// A detached view of the file "slots". `rootPath` outlives it.
  SlotTable(Dravo::Platform::DebugHandler& handler, const RootPath& rootPath, bool local);

  const RootPath& rootPath_;
  Mem::SharedMemWrapper mapping_;
  Header* header_ = nullptr;
  /// Of the slot whose value was read last.
  mutable Mem::VersionAnchor cacheVersionAnchor_;
};

static_assert(sizeof(SlotTable::Slot) == SlotTable::Slot::kSize);
static_assert(offsetof(SlotTable::Slot, offset) == 16);
static_assert(sizeof(SlotTable::Header) == SlotTable::Header::kSize);
static_assert(offsetof(SlotTable::Header, valueSize) == 148);
static_assert(offsetof(SlotTable::Header, numSlots) == 184);

}  // namespace Pelko
