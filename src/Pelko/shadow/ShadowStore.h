// What the key store and the value store share: an array of local slots that mirrors the writer's
// slot file index for index, the index over their keys, and the rule for applying a slot.
//
// 1. A notification only names a slot. What is applied is the slot as it is now, so applying one
//    twice, late or needlessly does no harm.
// 2. A key is held by the slot in which it was seen last. A key that moves is therefore reported as
//    written, and as removed only if its old slot is found empty before its new one is read.
// 3. The index is changed before a callback hears of it, and the callback gets a copy of the key.

#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "Pelko/StoredForm.h"
#include "Pelko/reader/TableReader.h"
#include "Pelko/shadow/ShadowHashMap.h"
#include "Pelko/shadow/ShadowSlots.h"
#include "Pelko/shadow/ShadowStoreBase.h"
#include "Pelko/shadow/SlotCounters.h"
#include "platform/Mem/VersionAnchor.h"

namespace Pelko {

class ConquerReader;
class ShadowCore;

class ShadowStore : public Dravo::Debuggable, public ShadowStoreBase {
 public:
  using Length = TableReader::Length;

  bool initialize() override;
  void flush() override;
  void silence() override { initialized_ = notifyOnFlush_ = false; }
  bool doSlot(U32 slotIndex, U64 sequence, bool resync) override;

  std::size_t shadowMappedSize() const override { return index_.mappedSize(); }
  std::size_t fenixMappedSize() const override { return 0; }
  U32 numSlots() const override { return slots_.size(); }

  /// A lookup in the writer's files. See TableReader for `buffer` and the result.
  Length directLookup(const void* key, void* buffer) const;

  /// Both speak of the value that the last lookup found.
  void validateVersionAnchor() const { currentAnchor_->validate(); }
  Mem::CacheVersionAnchor getCacheVersionAnchor() const { return currentAnchor_->cacheAnchor(); }

 protected:
  /// A slot that was found to hold a value, and is indexed by now.
  struct Written {
    U32 slotIndex;
    /// The slot that had the key before, which may be this one; none if the key is new.
    std::optional<U32> previous;
    bool resync;
    const void* storedForm;
    U32 storedLength;
  };

  /// Where a lookup finds its key. It is in neither place if the key is absent.
  struct Location {
    /// The value being applied, which is what a callback that looks up its key should see.
    const void* storedForm = nullptr;
    U32 storedLength = 0;
    const KeyShadowSlot* slot = nullptr;
  };

  ShadowStore(ShadowCore& shadow, const StoredForm& form);

  /// These run the callbacks, as the last thing they do. `key` is unaligned.
  virtual void keyWritten(const Written& written) = 0;
  virtual void keyRemoved(const void* key) = 0;
  /// From now on, no slot index that is named reaches `numSlots`.
  virtual void numSlotsIs(U32 /*numSlots*/) {}

  /// Also selects the anchor of the lookup.
  Location locate(const void* key) const;
  /// In the order of the index; null at the end.
  const KeyShadowSlot* firstSlot(U32 bucket) const;
  const KeyShadowSlot* slotAfter(const void* key, const IterHint& hint) const;
  U32 indexOf(const KeyShadowSlot& slot) const { return slots_.indexOf(slot); }

  /// Copies the shared value of `slot`, if it can be read and still has the slot's key.
  Length readValue(const KeyShadowSlot& slot, void* buffer) const;
  /// The same for the first slot from `slot` on for which it succeeds; `hint` then names that one.
  Length readFrom(const KeyShadowSlot* slot, void* buffer, IterHint& hint) const;

 private:
  /// What lookups are told while a callback of doSlot() runs.
  struct KeyShadowCache {
    explicit KeyShadowCache(const StoredForm& form);

    /// The value that doSlot() read last.
    const std::unique_ptr<std::byte[]> storedForm;
    U32 storedLength = 0;
    /// A copy of the key that it removed last.
    const std::unique_ptr<std::byte[]> absentKey;
    enum class Holds { nothing, absentKey, storedForm } holds = Holds::nothing;
  };

  bool readSlot(U32 slotIndex, bool resync);
  void removeKey(U32 slotIndex);
  void writeKey(U32 slotIndex, bool resync);

  /// Grows the array to include `slotIndex`. False if the writer's table no longer does.
  bool reach(U32 slotIndex);
  bool grow(U32 slotIndex);
  void tryShrink();
  void shrink(U32 newNumSlots);
  void resize(U32 newNumSlots, const char* operation);

  const StoredForm& form_;
  TableReader& reader_;
  const ConquerReader& conquer_;
  Reader::Counters& counters_;
  SlotCounters slotCounters_;
  ShadowSlots slots_;
  ShadowHashMap index_;
  KeyShadowCache cache_;
  bool notifyOnFlush_;
  bool initialized_ = false;
  /// One of the reader's two anchors, which follow its remaps.
  mutable const Mem::VersionAnchor* currentAnchor_;
};

}  // namespace Pelko
