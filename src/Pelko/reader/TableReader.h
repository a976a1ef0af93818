// Reads a table that another process is writing. It takes no lock, stores nothing into the files
// and, unless a file has been resized, makes no system call and allocates nothing.
//
// 1. A value is accepted only if its slot's state word is the same before and after the copy, and
//    only the private copy is ever parsed.
// 2. A slot is trusted only if the link that led to it is unchanged afterwards. Otherwise the walk
//    begins again at its bucket.
// 3. The outcome of a walk, even a report of damage, stands only if the writer's slot and bucket
//    counts are still those that were mapped for it. Otherwise it is repeated on new mappings.
// 4. Only the writer's progress makes anything repeat, and an iteration only ever moves forward.
//    So files that stand still, whatever they hold, give an answer or CorruptionDetectedException.

#pragma once

#include <optional>
#include <string>

#include "Pelko/StoredForm.h"
#include "Pelko/reader/SlotReader.h"
#include "platform/Pelko/BucketTable.h"
#include "platform/Pelko/IterHint.h"

namespace Pelko {

/// The reader, for any table type: it deals in serialised values. Each read copies one into a
/// `buffer` of StoredForm::maxSize bytes, anchors its slot and returns its length; or it returns
/// nothing, clears the anchor and leaves nothing of use in the buffer.
class TableReader : public Dravo::Debuggable {
 public:
  using Length = std::optional<U32>;

  /// `form` outlives the reader.
  TableReader(Dravo::Platform::DebugHandler& handler, const std::string& name,
              const StoredForm& form);
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;
  ~TableReader() { detach(); }

  /// Maps the files of the writer that "fenix" names now. False if there are none, or if they are
  /// damaged, which it reports in the file "corruption-detected".
  bool initialize();
  void detach();
  bool initialized() const { return initialized_; }

  /// Follows the writer's resizes of the slot and bucket files; true if there were any.
  bool doResize() {
    const bool slotsResized = slots_.doResize();
    return buckets_.doResize() || slotsResized;
  }

  /// `hash` is the key's. The key does not lie in the buffer, here or in next().
  Length lookup(const void* key, U32 hash, void* buffer);

  /// In ascending order of (bit-reversed hash, key); see PelkoBase.
  Length first(void* buffer, IterHint& hint);
  Length next(const void* key, U32 hash, void* buffer, IterHint& hint);

  /// The value in one slot, whether or not a chain leads to it. A slot beyond the table is empty.
  Length getValue(U32 slotIndex, void* buffer);
  /// The same, but a slot that cannot be read is empty too.
  Length safeValue(U32 slotIndex, void* buffer);

  /// The slots mapped: 0 until the first read or doResize().
  U32 capacity() const { return slots_.capacity(); }
  /// The writer's figures as they stand now; 0 while detached.
  U32 sharedCapacity() const { return slots_.sharedCapacity(); }
  U32 members() const { return slots_.occupiedSlots(); }
  U32 maxSize() const { return slots_.maxSlots(); }

  const RootPath& rootPath() const { return rootPath_; }
  /// As read by initialize().
  SharedMem::FenixId fenixId() const { return fenixId_; }

  /// A shadow counts in here too.
  Reader::Counters& counters() { return counters_; }
  /// A copy, with the mapped sizes brought up to date.
  Reader::Counters readerCounters();

  /// See SlotReaderTable.
  Mem::VersionAnchor& cacheVersionAnchor() const { return slots_.cacheVersionAnchor(); }
  Mem::VersionAnchor& secondVersionAnchor() { return slots_.secondVersionAnchor(); }

 private:
  friend class ChainWalk;

  bool initializeFailed(const char* step);
  template <class Attempt>
  Length read(Attempt attempt);

  const StoredForm& form_;
  const RootPath rootPath_;
  Reader::Counters counters_;
  BucketReaderTable buckets_;
  SlotReaderTable slots_;
  SharedMem::FenixId fenixId_ = 0;
  bool initialized_ = false;
};

}  // namespace Pelko
