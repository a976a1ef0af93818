// Consuming notifications, and the kick socket's events that drive it.

#include "Pelko/shadow/ConquerReader.h"
#include "Pelko/shadow/ShadowCore.h"
#include "Pelko/shadow/TimeSlice.h"
#include "base/Exception.h"

namespace Pelko {

using Corruption = Dravo::CorruptionDetectedException;

void ConquerReader::callback() {
  // This object is part of the ShadowCore. If a callback dropped the last other reference, the
  // base class would return into a destroyed object.
  const auto alive = shadow_.shared_from_this();
  ReaderKickSm::callback();
}

void ConquerReader::readFdEvent(int fd) {
  const auto alive = shadow_.shared_from_this();
  ReaderKickSm::readFdEvent(fd);
}

void ConquerReader::handleConnected() {
  // Also runs when the connection is lost, hence the test.
  if (!connected()) return shadow_.handleDisconnect();
  ++counters_.connections;
  DRAVO_TRACE(debugHandler(), 5,
              "ConquerReader::handleConnected() connections: ", counters_.connections);
}

// From its acknowledgement on, the writer keeps for this reader every record it has not reported.
// If minSeq had passed the report by then, some are gone.
void ConquerReader::handleAck() {
  const U64 minSeq = header(0)->loadMinSeq();
  DRAVO_TRACE(debugHandler(), 1, "ConquerReader::handleAck() minSeq:", minSeq,
              " previousSeqSent:", previousSeqSent());
  // Consumption pauses until maybeEnableConquer() allows it again, either directly or when the
  // resync is complete. With 100 reported, a minSeq of 100 lets the shadow go on, while 101 forces
  // a resync.
  enabledIs(false);
  if (minSeq <= previousSeqSent()) return shadow_.maybeEnableConquer();
  try {
    shadow_.resync();
  } catch (const Corruption& corruption) {
    shadow_.corruptionDetected(corruption.msg());
  }
}

void ConquerReader::handleEnabled() {
  if (!enabled()) return;
  // The shadow's sequence may have been set by a sync since the last pass. `currentPos_` belongs
  // to the old place, so a search is forced.
  lastSeq_ = counters_.sequence;
  searchWanted_ = true;
  // Qualified because this class has a doConquer() of its own, which hides the one in the base.
  ReaderKickSm::doConquer();
}

U64 ConquerReader::doProcessNotifications() {
  try {
    return conquer();
  } catch (const Corruption& corruption) {
    // The shadow is told first, and then the exception goes on to the caller, since there is no
    // valid sequence to return.
    shadow_.corruptionDetected(corruption.msg());
    throw;
  }
}

U64 ConquerReader::conquer() {
  TimeSlice slice(shadow_.pacing());
  yieldedIs(false);
  DRAVO_TRACE(debugHandler(), 5,
              "ConquerReader::conquer() Walking conquer queue, sample:", shadow_.pacing().sample,
              " yieldTime:", shadow_.pacing().yieldTime, " currentPos:", currentPos_,
              " start:", slice.start());

  U32 applied = 0;
  // A callback that detaches the shadow unmaps the queue. It also stops it, which ends the loop.
  for (; !stopped(); slice.countStep()) {
    // Tested before a step, never within one, so a notification is applied whole or not begun.
    if (slice.usedUp()) {
      yieldedIs(true);
      ++counters_.conquerYields;
      break;
    }
    try {
      if (!findPosition()) {
        ++counters_.conquerEmpty;
        break;
      }
      const Step step = doConquer();
      if (step == Step::caughtUp) {
        ++counters_.conquerCaughtUp;
        break;
      }
      // After Step::swapped the loop comes back to findPosition(), which looks up `lastSeq_` in
      // the table that is active now.
      ++(step == Step::applied ? applied : counters_.conquerSwaps);
    } catch (const Corruption&) {
      // `lastSeq_` moves only after a record has been dealt with, so a retry takes up the same
      // notification again.
      if (!recover()) throw;
    }
  }

  DRAVO_TRACE(debugHandler(), 5, "ConquerReader::conquer() Consumed ", applied,
              " notifications in ", slice.elapsed(), " seconds until sequence:", lastSeq_,
              " currentPos:", currentPos_, " yield:", yielded(), " stop:", stopped());
  return lastSeq_;
}

ConquerReader::Step ConquerReader::doConquer() {
  for (;;) {
    const U32 count = activeHeader().loadCount();
    // The swap is tested first because the count may belong to a table that is being refilled.
    // Without a swap, position 5 with count 5 is caught up, while position 5 with count 3 is
    // damage, as an active table does not lose records.
    if (currentPos_ >= count) {
      if (swapped()) return Step::swapped;
      if (currentPos_ == count) return Step::caughtUp;
      Corruption::throwException(
          "ConquerReader::doConquer() unexpected position in active queue, currentPos:",
          currentPos_, " tablePos:", count);
    }

    const Record& record = active()[currentPos_];
    const U64 sequence = record.loadSequence();
    const U32 slot = record.loadSlot();
    // Both fields were copied before this test, and only the copies are used after it.
    if (swapped()) return Step::swapped;
    // Sequences must rise strictly. This also catches a reader that is ahead of the whole queue,
    // which search() leaves at position 0.
    if (sequence <= lastSeq_) {
      Corruption::throwException(
          "ConquerReader::doConquer() unexpected sequence in active queue, lastSeq:", lastSeq_,
          " notifSeq:", sequence, " notifSlot:", slot, " currentPos:", currentPos_,
          " tablePos:", count);
    }

    if (slot == kTombstone) {
      DRAVO_TRACE(debugHandler(), 9, "ConquerReader::doConquer() notifying slot:", slot,
                  " is tombstoned");
    } else if (apply(slot, sequence, count)) {
      // From here to the return the queue is not touched, since a callback may have detached the
      // shadow and unmapped it.
      lastSeq_ = sequence;
      ++currentPos_;
      return Step::applied;
    } else if (swapped()) {
      DRAVO_TRACE(debugHandler(), 9,
                  "ConquerReader::doConquer() conquer queue was swapped during doSlot()");
      // `lastSeq_` stays as it was, so the search in the new table does not pass over this change.
      return Step::swapped;
    } else {
      DRAVO_TRACE(debugHandler(), 9, "ConquerReader::doConquer() notifying slot:", slot,
                  " was tombstoned during doSlot()");
    }
    ++counters_.conquerTombstones;
    // A skipped record advances only the reader's own place. `counters_.sequence` is set in
    // apply() and stays at the last notification applied.
    lastSeq_ = sequence;
    ++currentPos_;
  }
}

bool ConquerReader::apply(U32 slot, U64 sequence, U32 count) {
  DRAVO_TRACE(debugHandler(), 9, "ConquerReader::doConquer() notifying slot:", slot,
              " currentPos:", currentPos_, " table currentPos:", count);
  if (!shadow_.store().doSlot(slot, sequence, false)) {
    ++counters_.failedSlots;
    return false;
  }
  ++counters_.conquerNotifications;
  // Set only after success: handleEnabled() resumes after this sequence, and
  // ShadowCore::reconnect() reports it to the writer.
  counters_.sequence = sequence;
  return true;
}

}  // namespace Pelko
