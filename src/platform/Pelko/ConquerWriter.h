// The writer of the notification queue; Conquer.h has the rules that readers rely on. Its own are:
//
// 1. Outside the corral a slot has at most one live record, and the position table leads to it. So
//    a reader that never moves holds back one record for each slot, however often they change.
// 2. The corral is the records of a slot shrink, which names each moved key's new slot before its
//    old one. They are not in the position table, so no later change can disturb that order.
// 3. Compaction drops what every reader has passed and leaves as much room as it keeps. Without
//    readers each file stays one page long.

#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/Mem/WriterKickSm.h"
#include "platform/Pelko/Conquer.h"
#include "platform/Pelko/Counters.h"

namespace Pelko {

class PelkoShrinker {
 public:
  /// Called from the event loop once a corral has been cleared and the next shrink may start.
  virtual void shrink() = 0;

 protected:
  ~PelkoShrinker() = default;
};

class ConquerWriter final : public Mem::WriterKickSm {
 public:
  using Record = Conquer::Record;
  static constexpr U32 kNoPosition = 0xFFFFFFFF;

  ConquerWriter(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                Writer::Counters& counters, bool local, bool conquer, PelkoShrinker& shrinker);
  ~ConquerWriter() override;

  /// False for a local table, and for one without the option `conquer`. Such a queue has no files
  /// and no readers; it is always empty and valid, and notify() only counts.
  bool enabled() const { return enabled_; }

  /// Takes over sound files of that identity, or makes new ones. True if that loses something:
  /// there was an unusable file, or none although the table was published. If the last writer died
  /// while attached, perhaps between a change and its notification, all readers resynchronise.
  bool attach(SharedMem::FenixId fenixId);
  /// Tells the next writer that every change has been announced. Keeps the lock and the socket.
  void detach();
  /// Removes the files.
  void cleanup() const;

  /// Announces a change of `slot`, and takes back its previous notification. Never fails: when
  /// there is no room for what readers have yet to see, they are made to resynchronise.
  void notify(U32 slot) {
    counters_.sequence = ++sequence_;
    if (!active_) return;
    if (count_ == capacity_ || slot >= numPositions_) [[unlikely]]
      return notifySlowly(slot);
    appendInPlaceOfPrevious(slot);
  }

  /// Takes back the slot's notification outside the corral; false if it has none.
  bool tombstone(U32 slot) {
    const U32 previous = position(slot);
    if (previous >= count_) return false;
    Mem::Atomics::store32(active_->records()[previous].slot, Conquer::kTombstone);
    positionIs(slot, kNoPosition);
    ++counters_.tombstones;
    return true;
  }

  /// Bracket the notifications of a slot shrink. There must be no corral at the start.
  void markShrinkStart();
  void markShrinkEnd();
  /// 0 if there is no corral.
  U64 corralStart() const { return active_ ? primary().corralStart : 0; }
  /// 0 while the corral is open.
  U64 corralEnd() const { return active_ ? primary().corralEnd : 0; }
  bool inCorral(U64 sequence) const;

  /// Whether every reader, or every reader of that process name, has reported the newest sequence.
  bool quiesced() const;
  bool clientQuiesced(const std::string& readerName) const;

  /// Checks the headers, the order of the records, and that every slot is below `mostSlots`.
  bool validate(SharedMem::FenixId fenixId, U32 mostSlots, std::string& reason) const;
  bool validateFile() const;

  /// The records of the active file, valid until the next notify() or turn of the loop.
  std::span<const Record> records() const {
    return {active_ ? active_->records() : nullptr, count_};
  }
  U32 capacity() const { return capacity_; }
  /// The index in records() of the slot's notification outside the corral, or kNoPosition.
  U32 position(U32 slot) const {
    return slot < numPositions_ ? positions()[slot] - 1 : kNoPosition;
  }

  U64 primaryMappedSize() const { return files_.file(0).mappedSize(); }
  U64 secondaryMappedSize() const { return files_.file(1).mappedSize(); }
  /// Brings the counters that describe the queue's present state up to date.
  void refreshCounters() const;
  void dumpToCoreIs(bool dump);

 private:
  class Chores;
  using TableId = Conquer::ConquerTableId;

  const Conquer::Header& primary() const { return *files_.header(0); }
  Conquer::Header& primary() { return *files_.header(0); }

  // Each entry holds its position plus one, so that untouched memory means "none".
  U32* positions() const { return static_cast<U32*>(positions_.base()); }
  void positionIs(U32 slot, U32 position) { positions()[slot] = position + 1; }

  void append(U32 slot) {
    active_->records()[count_] = {static_cast<U32>(sequence_), static_cast<U32>(sequence_ >> 32),
                                  slot};
    // Release: pairs with Header::loadCount(); publishes the record and the change it announces.
    Mem::Atomics::store32(active_->count, ++count_);
    kickLater();
  }

  void appendInPlaceOfPrevious(U32 slot) {
    append(slot);
    tombstone(slot);
    if (!corralOpen_) positionIs(slot, count_ - 1);
  }

  void notifySlowly(U32 slot);
  bool coverSlot(U32 slot);
  void abandonReaders();

  bool takeOver(SharedMem::FenixId fenixId);
  bool indexRecords();
  void format(SharedMem::FenixId fenixId);
  void activate(TableId id);
  void unmap();
  void forceResync();
  std::string recordsFault(U32 slotLimit) const;

  U64 newestRecorded() const { return count_ ? records().back().loadSequence() : 0; }
  U32 firstAfter(U64 sequence) const;
  void advanceMinSeq();
  U32 countNeeded() const;
  bool resizeSpare(U32 capacity);
  bool compact();
  void moveToSpare();

  void handleReaderProgress() override;
  void clearCorralIfPassed();
  void trim();

  Writer::Counters& counters_;
  PelkoShrinker& shrinker_;
  SharedMem::FenixFile fenixFile_;
  const bool local_;
  const bool enabled_;
  Conquer files_;

  // The active file, or null, with private copies of its words: what is shared may be damaged.
  Conquer::Header* active_ = nullptr;
  TableId activeId_ = 0;
  U32 count_ = 0;
  U32 capacity_ = 0;
  bool corralOpen_ = false;

  Mem::Local positions_;
  U32 numPositions_ = 0;
  std::unique_ptr<Chores> chores_;
};

}  // namespace Pelko
