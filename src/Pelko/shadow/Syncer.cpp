/*
 * Walks a shadow's store through the slots in slices, run either by the event loop or straight
 * from sync(). sync() sets the position, and doSync() applies slots until none is left, the walk
 * is paused or the time is used up. A slice that leaves slots over schedules the next one. The
 * position outlives a pause, so notifying(true) resumes where the walk stopped.
 */
#include "Pelko/shadow/Syncer.h"

#include <utility>

#include "Pelko/shadow/ShadowCore.h"
#include "Pelko/shadow/TimeSlice.h"
#include "base/Exception.h"

namespace Pelko {

Syncer::Syncer(ShadowCore& shadow)
    : Debuggable(shadow.debugHandler()),
      shadow_(shadow),
      callbackControl_(Dravo::Platform::getCallbackControl(*this)) {}

void Syncer::sync(U32 numSlots, bool resync) {
  const bool interrupting = std::exchange(pending_, true);
  currentSlot_ = numSlots;
  resync_ = resync;

  // Only a fresh walk of an asynchronous shadow waits for the loop; a restart runs its first slice
  // at once.
  const bool later = shadow_.asynchronous() && !interrupting;
  DRAVO_TRACE(debugHandler(), 1, "Syncer::sync() ",
              interrupting ? "Interrupting and restarting synchronization"
              : later      ? "Scheduling synchronization,"
                           : "Synchronizing,",
              " resync:", resync, " asynchronous:", shadow_.asynchronous(), " numSlots:", numSlots);
  if (later) return callbackControl_->schedule();
  callbackControl_->cancel();
  doSync();
}

void Syncer::notifying(bool enable) {
  DRAVO_TRACE(debugHandler(), 5, "Syncer::notifying() notifying: ", enable);
  stop_ = !enable;
  if (enable && pending_) {
    callbackControl_->schedule();
  } else {
    callbackControl_->cancel();
  }
}

void Syncer::callback() {
  // Holds the shadow until the slice has returned, even if a callback of the store drops the last
  // other reference.
  const auto alive = shadow_.shared_from_this();
  doSync();
}

void Syncer::doSync() {
  // pending_ stays set, which is what makes notifying(true) schedule the walk again.
  if (stop_) {
    DRAVO_TRACE(debugHandler(), 1, "Syncer::doSync() notifications temporarily disabled");
    return;
  }
  TimeSlice slice(shadow_.pacing());
  DRAVO_TRACE(debugHandler(), 5, "Syncer::doSync() Syncing, resync:", resync_,
              " asynchronous:", shadow_.asynchronous(), " sample:", shadow_.pacing().sample,
              " yieldTime:", shadow_.pacing().yieldTime, " currentSlot:", currentSlot_,
              " start:", slice.start());

  U32 synced = 0;
  bool yield = false;
  while (currentSlot_ > 0 && !stop_) {
    // A walk inside initialize() is one that its caller waits for: it runs to the end.
    if (shadow_.initialized() && slice.usedUp()) {
      ++shadow_.counters().syncYields;
      yield = true;
      break;
    }
    // The shadow has ended, so the walk is neither completed nor scheduled again.
    if (!applyNextSlot()) return;
    ++synced;
    slice.countStep();
  }
  DRAVO_TRACE(debugHandler(), 5, "Syncer::doSync() Synced ", synced, " slots in ", slice.elapsed(),
              " seconds, currentSlot:", currentSlot_, " yield:", yield, " stop:", stop_);

  if (currentSlot_ == 0) {
    pending_ = false;
    // A callback run by this slice may have scheduled another, for example through
    // notifying(true), and no slot is left for it.
    callbackControl_->cancel();
    shadow_.syncComplete();
    return;
  }
  if (!shadow_.initialized()) {
    DRAVO_TRACE(debugHandler(), 1, "Syncer::doSync() Interrupted shadow synchronization, synced ",
                synced, " slots (", currentSlot_, " slots remaining)");
  }
  callbackControl_->schedule();
}

bool Syncer::applyNextSlot() {
  try {
    // The position is lowered before the callbacks run, so that a sync() from inside one can set a
    // new position without having it changed afterwards.
    if (!shadow_.store().doSlot(--currentSlot_, ShadowStoreBase::kNoSequence, resync_)) {
      ++shadow_.counters().failedSlots;
    }
  } catch (const Dravo::CorruptionDetectedException& corruption) {
    DRAVO_TRACE(debugHandler(), 0, "Syncer::doSync() corruption detected: ", corruption.msg());
    shadow_.corruptionDetected(corruption.msg());
  } catch (...) {
    // If the process outlives this, the walk goes on with the same slot: it may be half applied,
    // and no notification will name it again.
    ++currentSlot_;
    // During a pause the scheduling is left to notifying(true).
    if (!stop_) callbackControl_->schedule();
    throw;
  }
  return !shadow_.detached();
}

}  // namespace Pelko
