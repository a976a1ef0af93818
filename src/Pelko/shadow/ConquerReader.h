// A shadow's end of the notification queue (see Conquer.h) and of the writer's kick socket.
//
// 1. The reader's place is `lastSeq_`. The active table and `currentPos_` only say where that place
//    is in the files, and hold only while swapped() is false.
// 2. After a swap the writer may overwrite the table that was active. So nothing read from it is
//    acted on, and no inconsistency in it counts as damage, unless swapped() is false afterwards.
// 3. No record is read beyond the size that was mapped, whatever the header says by now.

#pragma once

#include <array>

#include "base/DebugHandler.h"
#include "platform/Mem/ReaderKickSm.h"
#include "platform/Pelko/Conquer.h"
#include "platform/Pelko/Counters.h"

namespace Pelko {

class ShadowCore;

class ConquerReader final : public Dravo::Debuggable, public Conquer, public Mem::ReaderKickSm {
 public:
  explicit ConquerReader(ShadowCore& shadow);

  /// Maps and validates both queue files, and connects to the writer if it listens.
  bool initialize();

  /// The sequence of the newest record; 0 if there is none.
  U64 latestSequence();
  /// Whether the notification being applied still stands. If not, a later one takes its place.
  bool validateNotif() const;
  /// Whether the shadow has applied the newest notification.
  bool quiesced() const;

  /// Consumption resumes, from the event loop, after the shadow's sequence.
  void handleEnabled() override;

 private:
  /// The records of one queue file, as far as they are mapped.
  struct ConquerNotifications {
    /// Throws Dravo::CorruptionDetectedException for an index out of range.
    const Record& operator[](U32 index) const;

    const Record* records = nullptr;
    /// The file's size word as it was mapped. It starts with a version that no file has.
    Mem::VerU32 capacity{0xFFFFFFFF, 0};
  };

  enum class Step { applied, caughtUp, swapped };

  void readerKicksCounterInc(U32 kicks) override { counters_.readerKicks += kicks; }
  U64 doProcessNotifications() override;
  void handleConnected() override;
  void handleAck() override;

  // The entries from the event loop keep the shadow alive while its callbacks run.
  void callback() override;
  void readFdEvent(int fd) override;

  bool attachConquer(ConquerTableId id);
  /// Maps the active table anew if the writer has resized it, and then wants a search.
  void doResize();
  /// After a corruption exception: true if the writer's work explains it and a retry is in order.
  bool recover();

  /// After a swap, finds `currentPos_` again. False only if the active table is empty.
  bool findPosition();
  /// Bisects the first `count` records. True if one of them has `lastSeq_`.
  bool search(U32 count);

  /// One pass: applies notifications until there are none, the time slice ends or the shadow is
  /// stopped. Returns `lastSeq_`.
  U64 conquer();
  /// Skips tombstones and applies one notification.
  Step doConquer();
  bool apply(U32 slot, U64 sequence, U32 count);

  bool swapped() const { return searchWanted_ || header(0)->swapCount() != swapCount_; }
  const Header& activeHeader() const { return *header(activeTable_); }
  const ConquerNotifications& active() const { return notifications_[activeTable_]; }

  ShadowCore& shadow_;
  Reader::Counters& counters_;
  std::array<ConquerNotifications, kNumTables> notifications_;
  U32 swapCount_ = 0;
  ConquerTableId activeTable_ = 0;
  /// Counts as a swap: the position is to be searched although the writer may not have swapped.
  bool searchWanted_ = true;
  /// Of the last notification applied or skipped.
  U64 lastSeq_ = 0;
  /// The index of the next record to consume.
  U32 currentPos_ = 0;
};

}  // namespace Pelko
