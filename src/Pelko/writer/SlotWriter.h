#pragma once

#include <string>

#include "Pelko/SlotTable.h"
#include "Pelko/writer/TableType.h"
#include "Plint/WriterAllocator.h"
#include "platform/Pelko/Counters.h"
#include "platform/Pelko/MapDescriptor.h"

namespace Pelko {

/// The writer of the slot file (SlotTable.h has its rules) and of the values that slots point at.
/// Between operations every slot is either OCCUPIED and in a chain, or on the free list.
class SlotWriterTable final : public SlotTable {
 public:
  SlotWriterTable(Dravo::Platform::DebugHandler& handler, const RootPath& rootPath,
                  const MapDescriptor& descriptor, const TableType& type,
                  Writer::Counters& counters, std::string classType);

  /// Takes over a sound file of that identity and type, or makes a new one. True if that replaced
  /// a file.
  bool attach(SharedMem::FenixId fenixId);
  void detach() override;
  /// Removes the slot file and the slab files.
  void cleanup() const;
  bool validateHeader(SharedMem::FenixId fenixId, std::string& reason) const;
  void validateFiles() const;
  void dumpToCoreIs(bool dump) { mapping_.dumpToCoreIs(dump); }

  U32 capacity() const override { return numSlots_; }
  U32 minSize() const { return minSize_; }
  U32 maxSize() const { return maxSize_; }
  U32 members() const { return header_ ? header_->occupiedSlots : 0; }
  U32 mostSlots() const { return header_ ? header_->mostSlots : 0; }
  U32 firstFreeSlot() const { return header_->freeSlots; }
  const Mem::SharedMemWrapper& mapping() const { return mapping_; }
  const Plint::WriterAllocator& allocator() const { return allocator_; }

  /// Throws CorruptionDetectedException beyond capacity(). Valid until the next alloc() or
  /// shrink().
  Slot& operator[](U32 index) const {
    if (index >= numSlots_) [[unlikely]]
      throwOutOfRange(index);
    return header_->slots()[index];
  }
  /// Any index will do.
  void prefetch(U32 index) const {
    if (index < numSlots_) __builtin_prefetch(header_->slots() + index);
  }

  /// A free slot for a key of that hash, not yet OCCUPIED. Throws TableFullException or
  /// MemoryResourceException, with nothing changed, if there is none and the file cannot grow.
  U32 alloc(U32 hash);
  /// Takes back a slot that is in no chain, and frees its value if it has one.
  void release(U32 index);

  /// Serialises `value` into a new entry and points the slot at it, or throws with nothing changed.
  /// The entry that it pointed at before is the caller's to free.
  void storeValue(U32 index, const void* value);
  void freeValue(Plint::Offset offset) { allocator_.dealloc(offset); }

  /// The stored value of an OCCUPIED slot, known to be long enough to hold its key.
  Plint::SlabEntry entryOf(const Slot& slot) const {
    const Plint::SlabEntry entry = allocator_.lookup(slot.offset);
    if (entry.payloadSize() < type_.keySize) [[unlikely]]
      throwMalformed(kGetValue, slot);
    return entry;
  }
  const void* keyOf(const Slot& slot) const { return entryOf(slot).payload(); }
  std::string valueText(U32 index) const;

  /// Checks the slot's value and deserialises it into `value`, unless that is null.
  void copyOutValue(U32 index, void* value) const;
  /// The same, and anchors the slot.
  void copySlotValue(U32 index, void* value) const;
  /// The same, and copies the stored bytes into `buffer`, unless that is null.
  void getSlotValue(U32 index, void* value, void* buffer) const;

  const Mem::VersionAnchor& versionAnchor() const { return cacheVersionAnchor_; }
  void clearVersionAnchor() const { cacheVersionAnchor_ = {}; }

  /// The size that the table would halve to, if it is empty enough to shrink; otherwise 0.
  U32 dueShrinkThreshold() const { return members() < shrinkThreshold_ / 2 ? shrinkThreshold_ : 0; }

  // The steps of a shrink, in their order.

  /// Takes the slots at and above `threshold` off the free list. The others keep their order.
  void purgeFreeSlots(U32 threshold);
  /// Makes the first free slot a copy of `from`, and gives its index for the caller to link.
  U32 move(U32 from);
  /// Empties a moved slot once nothing links to it.
  void vacate(U32 from);
  void shrink(U32 newNumSlots);

 private:
  static constexpr char kGetValue[] = "DynamicSlotAllocator::Writer::getValue()";
  static constexpr char kCopyOutValue[] = "DynamicSlotAllocator::Writer::copyOutValue()";

  bool takeOver(SharedMem::FenixId fenixId, U64 existingSize);
  bool validateHeader(U64 size, SharedMem::FenixId fenixId, std::string& reason) const;
  void format(SharedMem::FenixId fenixId);
  void adoptFirstMapping(void* base);

  bool grow();
  void resize(U32 count);
  void numSlotsIs(U32 count);
  U32 addFreeSlots(U32 start, U32 end);

  void pointAt(Slot& slot, Plint::Offset offset);
  void anchorOn(U32 index) const;
  Plint::SlabEntry readValue(U32 index, void* value, const char* context) const;

  [[noreturn, gnu::cold]] void throwOutOfRange(U32 index) const;
  [[noreturn, gnu::cold]] void throwMalformed(const char* context, const Slot& slot) const;
  [[noreturn, gnu::cold]] void throwFull() const;

  const TableType& type_;
  Writer::Counters& counters_;
  const std::string classType_;
  const bool fixed_;
  const bool shrink_;
  const U32 maxSize_;
  const U32 minSize_;
  /// What is mapped. Bounds come from here and never from the file.
  U32 numSlots_ = 0;
  /// The largest power of two below `numSlots_`; 0 if the table does not shrink.
  U32 shrinkThreshold_ = 0;
  Plint::WriterAllocator allocator_;
};

}  // namespace Pelko
