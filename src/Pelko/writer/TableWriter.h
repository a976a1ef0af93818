#pragma once

#include <string>

#include "Pelko/writer/SlotWriter.h"
#include "Pelko/writer/WriterHashMap.h"
#include "platform/Mem/Fenix.h"
#include "platform/Pelko/ConquerWriter.h"

namespace Pelko {

/// The one writer of a table, compiled once for all key and value types; PelkoWriter is its typed
/// face, and PelkoBase describes the operations.
///
/// 1. Every change that readers can see is announced in the notification queue once it is complete,
///    even if the housekeeping that follows it throws.
/// 2. An operation that finds no room throws and leaves the table valid, with all its entries.
/// 3. Only a resize allocates or calls the system. Nothing waits for a reader.
/// 4. Damage is reported and never repaired. Files that are damaged at the start are formatted
///    anew, under the next identity.
class TableWriter final : public Dravo::Debuggable, private PelkoShrinker {
 public:
  /// Touches no file. `classType` is recorded in the slot file.
  TableWriter(Dravo::Platform::DebugHandler& handler, std::string_view name,
              const MapDescriptor& descriptor, const TableType& type, std::string classType);
  /// Detaches, and so ends the process if the direct write of a new key was never committed.
  ~TableWriter();

  /// Throws InvalidInitializeException if the table has another writer or cannot be attached.
  void initialize();
  void detach();
  bool validate();
  void validateFiles();
  void cleanup();

  /// `key` is the key of `value`. The result holds until the next change of the table.
  void* write(const void* key, const void* value, bool copyValue);
  bool remove(const void* key, void* value);

  /// These begin a direct write, whose commit stores what `value` holds by then. directUpdate()
  /// loads the stored value into it, and begins nothing for an absent key.
  void directWrite(const void* key, const void* value);
  bool directUpdate(const void* key, void* value);
  /// Ends the direct write, also if it throws for want of room.
  void directCommit();
  /// Fails an assertion if a direct write is pending.
  void requireIdle(const char* operation, const void* key) const;
  bool directPending() const { return directSlot_ != SlotTable::kNoSlot; }

  bool lookup(const void* key, void* value, void* buffer) const;
  bool first(void* value, IterHint& hint) const { return hashMap_.first(0, value, hint); }
  bool next(const void* key, void* value, IterHint& hint) const {
    return hashMap_.next(key, value, hint);
  }

  const SlotWriterTable& slots() const { return slotTable_; }
  const ConquerWriter& queue() const { return conquer_; }
  const RootPath& rootPath() const { return rootPath_; }
  SharedMem::FenixId fenixId() const { return fenixId_; }
  int mountStatus() const;
  Writer::Counters counters() const;

 private:
  using Position = WriterHashMap::Position;

  void attach();
  SharedMem::FenixId newIdentity() const;
  bool attachFiles();
  void reformat();
  [[noreturn]] void refuseToStart();
  [[noreturn]] void failToStart(const std::string& text) const;
  void removeCorruptionFile() const;

  U32 allocSlot(Position& at);
  void insertValue(U32 slot, SlotLink& prev, const void* value);
  void replaceValue(U32 slot, const void* value);
  template <class Housekeeping>
  void announceAfter(U32 slot, Housekeeping housekeeping);

  [[noreturn, gnu::cold]] void failUnbalanced(const char* operation, const std::string& when) const;

  void shrink() override;
  void doMaybeShrinkSlots(U32 threshold);
  void moveDown(U32 from);

  const TableType& type_;
  const bool local_;
  const RootPath rootPath_;
  const SharedMem::FenixFile fenixFile_;
  SharedMem::FenixId fenixId_ = 0;
  bool mounted_ = false;

  // The pending direct write. No file is resized while there is one, so `directPrev_` stays good.
  U32 directSlot_ = SlotTable::kNoSlot;
  SlotLink* directPrev_ = nullptr;
  /// The slot is taken, but has no value and is in no chain.
  bool directNew_ = false;
  const void* directValue_ = nullptr;
  bool shrinkAfterCommit_ = false;

  mutable Writer::Counters counters_;
  SlotWriterTable slotTable_;
  WriterHashMap hashMap_;
  ConquerWriter conquer_;
};

}  // namespace Pelko
