#pragma once

#include <string>

#include "Pelko/DynamicSlotAllocator.h"
#include "Pelko/SlotTable.h"
#include "Pelko/StoredForm.h"
#include "Plint/ReaderAllocator.h"
#include "base/Exception.h"
#include "platform/Pelko/Counters.h"

namespace Pelko {

/// A read-only view of the slot file, and of the values that its slots point at. It works with the
/// slot count that it last mapped, until doResize(). Damage is a CorruptionDetectedException.
class SlotReaderTable final : public SlotTable {
 public:
  /// What a slot held at one moment. `length` and `offset` mean something only if it was occupied.
  struct Reading {
    U32 state = 0;
    U32 length = 0;
    Plint::Offset offset;

    bool occupied() const { return state & Slot::OCCUPIED; }
  };

  /// All three references outlive the view.
  SlotReaderTable(Dravo::Platform::DebugHandler& handler, const RootPath& rootPath,
                  const StoredForm& form, Reader::Counters& counters);

  /// Maps the header; the slots follow at the first doResize(). False if there is no file to map.
  bool attach();
  /// Checks the header. The slab files are checked against the same identity as they are mapped.
  bool validate(SharedMem::FenixId fenixId, std::string& reason);
  void detach() override;

  /// Follows the writer's slot count; true if it had changed. Earlier references are then void.
  bool doResize() {
    if (!header_ || header_->numSlots.load() == numSlots_) [[likely]]
      return false;
    remap();
    return true;
  }

  U32 capacity() const override { return numSlots_.value; }
  /// The writer's figures as they stand now; 0 while detached.
  U32 sharedCapacity() const { return header_ ? header_->numSlots.load().value : 0; }
  U32 occupiedSlots() const { return header_ ? Mem::Atomics::load32(header_->occupiedSlots) : 0; }
  U32 maxSlots() const { return header_ ? header_->maxSlots : 0; }
  void refreshMappedSizes() const;

  const Slot& operator[](U32 index) const {
    if (index >= numSlots_.value) [[unlikely]]
      throwOutOfRange(index);
    return header_->slots()[index];
  }

  /// Copies a slot's value, whole and well-formed, into a buffer with room for the largest, and
  /// anchors the slot.
  Reading getValue(U32 index, void* buffer) {
    const Slot& slot = (*this)[index];
    const Reading reading = copyValue(slot, buffer, form_.maxSize);
    if (reading.occupied() && !form_.wellFormed(buffer, reading.length)) [[unlikely]] {
      DynamicSlotAllocator::corruptedData("DynamicSlotAllocator::Reader::retrieve()",
                                          reading.offset, buffer, reading.length);
    }
    cacheVersionAnchor_ = Mem::VersionAnchor::at(header_, slot.state, reading.state);
    return reading;
  }

  /// Copies the first `limit` bytes of a slot's value, unchecked.
  ///
  /// The state word is the lock of a sequence lock: the writer reuses a value's bytes, and the
  /// lookaside record, only after moving it on. What was read between two equal loads of it is
  /// therefore whole, and only a fault found between two such loads is damage.
  Reading copyValue(const Slot& slot, void* buffer, U32 limit) {
    // Acquire: pairs with the writer's store of the state, which follows the payload and offset.
    Reading reading{Mem::Atomics::load32(slot.state), 0, {}};
    while (reading.occupied()) {
      const bool lookaside = reading.state & Slot::LOOKASIDE;
      counters_.lookasideReads += lookaside;
      reading.offset = Mem::Atomics::loadPair((lookaside ? header_->lookaside : slot).offset);
      try {
        reading.length = slabs_.getValue(reading.offset, buffer, limit);
        if (!stateMoved(slot, reading.state)) break;
      } catch (const Dravo::CorruptionDetectedException&) {
        if (!stateMoved(slot, reading.state)) throw;
      }
    }
    return reading;
  }

  /// Of the slot read last. Both anchors follow every remap.
  Mem::VersionAnchor& cacheVersionAnchor() const { return cacheVersionAnchor_; }
  /// No read sets this one: a shadow keeps in it the anchor of the slot that it is applying.
  Mem::VersionAnchor& secondVersionAnchor() { return secondVersionAnchor_; }

 private:
  /// No header has this count, so the first doResize() maps the slots; one that has, has none.
  static constexpr Mem::VerU32 kNoneMapped{0xFFFFFFFF, 0};

  /// Loads `state` again; true if it had changed.
  static bool stateMoved(const Slot& slot, U32& state) {
    Mem::Atomics::recheckFence();
    const U32 before = state;
    state = Mem::Atomics::load32(slot.state);
    return state != before;
  }

  void remap();
  void rebaseAnchors();
  [[noreturn, gnu::cold]] void throwOutOfRange(U32 index) const;

  const StoredForm& form_;
  Reader::Counters& counters_;
  /// What is mapped.
  Mem::VerU32 numSlots_;
  Mem::VersionAnchor secondVersionAnchor_;
  Plint::ReaderAllocator slabs_;
};

}  // namespace Pelko
