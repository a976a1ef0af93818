/*
 * Runs the life of a shadow: it maps the writer's files, fills the local store by a sync, and then
 * lets notifications keep it current until it is detached. The sequence of the newest notification
 * is captured before the sync, and consumption later resumes after it, so changes made during the
 * sync are applied on top. Consumption starts only when the sync is done and the queue reader is
 * ready, whichever comes last. Corruption found on the way is reported to the owner and ends in
 * detach(). The detached state is final, and because owner calls can bring it about, the code
 * tests for it again after them.
 */
#include "Pelko/shadow/ShadowCore.h"

#include <algorithm>
#include <utility>

#include "base/Exception.h"

namespace Pelko {

using Corruption = Dravo::CorruptionDetectedException;

ShadowCore::ShadowCore(Dravo::Platform::DebugHandler& handler, const std::string& name,
                       const StoredForm& form, ShadowOwner& owner, ShadowOptions options)
    : Debuggable(handler),
      owner_(owner),
      options_(options),
      reader_(handler, name, form),
      syncer_(*this),
      conquer_(*this) {}

bool ShadowCore::initialize() {
  // The owner may let go of the shadow in a callback; this keeps it valid up to the return.
  const auto alive = shared_from_this();
  try {
    if (state_ == State::created) {
      if (!doInitialize()) detach();
    } else if (!detached()) {
      // A repeated call does not sync again. It only tries to restore a lost connection.
      reconnect();
    }
  } catch (const Corruption& corruption) {
    DRAVO_TRACE(debugHandler(), 0,
                "PelkoShadow::initialize() corruption detected: ", corruption.msg());
    corruptionDetected(corruption.msg());
  }
  return !detached();
}

bool ShadowCore::doInitialize() {
  // Set before the first step that can fail, because detach() does nothing in the created state
  // and would leave mapped what was already mapped.
  state_ = State::initializing;
  if (!reader_.initialize()) {
    DRAVO_TRACE(debugHandler(), 0, "PelkoShadow::initialize() pelko.initialize() Failed");
    return false;
  }
  if (!store_->initialize()) return false;
  if (!conquer_.initialize()) {
    DRAVO_TRACE(debugHandler(), 0, "PelkoShadow::initialize() conquer_.initialize() Failed");
    return false;
  }

  captureLatestSequence();
  const U32 numSlots = reader_.capacity();
  // Sent before the sync starts, so that the writer, once it acknowledges, keeps the records that
  // follow for the time after the sync.
  conquer_.sendSequence(latestSeq_);
  DRAVO_TRACE(debugHandler(), 1, "PelkoShadow::initialize() Synchronizing into local shadow,",
              " latestSeq:", latestSeq_, " numSlots:", numSlots, " connected:", connected(),
              " asynchronous:", asynchronous());
  if (latestSeq_ != 0 && numSlots == 0) {
    Corruption::throwException("PelkoShadow::initialize() slot capacity must be greater than 0");
  }

  // Where nothing was ever announced, every key to come has its notification still ahead.
  syncer_.sync(latestSeq_ == 0 ? 0 : numSlots, false);
  // The sync can run callbacks that detach the shadow, and that state must not be overwritten. The
  // result is true even then; initialize() looks at detached() itself.
  if (!detached()) state_ = State::initialized;
  return true;
}

// The writer's acknowledgement will tell whether the shadow can go on from where it stands.
void ShadowCore::reconnect() {
  if (connected()) return;
  conquer_.doConnect();
  if (!connected()) return;

  const U64 sequence = counters().sequence;
  const U64 latest = conquer_.latestSequence();
  // The shadow cannot have applied more than was ever announced. A sequence of 50 against a newest
  // record of 40 means that the two do not belong together.
  if (latest < sequence) {
    Corruption::throwException("PelkoShadow::doInitialize() bad reader sequence:", sequence,
                               " writer sequence:", latest);
  }
  conquer_.sendSequence(sequence);
  DRAVO_TRACE(debugHandler(), 1, "PelkoShadow::doInitialize() now connected, seq:", sequence,
              " latestSeq:", latest);
}

// Afterwards the reader maps every slot that a notification up to latestSeq_ can have filled.
void ShadowCore::captureLatestSequence() {
  // The sequence is read first and the size checked after it. If the size check finds a resize,
  // both are repeated: 90 is read, the table turns out to have grown, 95 is read, nothing has
  // changed, and 95 stands.
  do {
    latestSeq_ = conquer_.latestSequence();
  } while (reader_.doResize());
}

void ShadowCore::resync() {
  captureLatestSequence();
  // Local slots beyond the end of a table that has shrunk must be visited too, to be emptied.
  const U32 numSlots = std::max(reader_.capacity(), store_->numSlots());
  ++counters().resyncs;
  DRAVO_TRACE(debugHandler(), 1,
              "PelkoShadow::resync() Out-of-sync, re-synchronizing local shadow ",
              " latestSeq:", latestSeq_, " numSlots:", numSlots, " connected:", connected());
  syncer_.sync(numSlots, true);
}

void ShadowCore::syncComplete() {
  // The sync covers everything up to `latestSeq_`, so handleEnabled() takes up the queue right
  // after it.
  counters().syncSequence = counters().sequence = latestSeq_;
  DRAVO_TRACE(debugHandler(), 1,
              "PelkoShadow::syncComplete() Synchronization complete, seq:", latestSeq_);
  // The owner is told once, after the first sync and not after a resync. The flag is set before
  // the calls, so an exception from them does not lead to a second announcement.
  if (!std::exchange(collectionReady_, true)) {
    try {
      owner_.collectionReadyIs(true);
      if (!detached()) owner_.mountStatusChanged();
    } catch (...) {
      // The acknowledgement may have come already, and then nothing else would start consumption.
      maybeEnableConquer();
      throw;
    }
  }
  maybeEnableConquer();
}

void ShadowCore::maybeEnableConquer() {
  DRAVO_TRACE(debugHandler(), 5, "PelkoShadow::maybeEnableConquer() syncer done:", syncer_.done(),
              ", conquer ready:", conquer_.ready());
  // Called both when a sync completes and when the writer acknowledges, in either order. The call
  // that finds both conditions met starts consumption.
  if (!syncer_.done() || !conquer_.ready()) return;
  // Must come first, since handleEnabled() returns without effect while consumption is disabled.
  conquer_.enabledIs(true);
  conquer_.handleEnabled();
}

void ShadowCore::corruptionDetected(const std::string& reason) {
  if (detached()) return;
  owner_.corruptionDetected(reason);
  // The owner may have detached the shadow already in its callback.
  if (!detached()) detach();
}

void ShadowCore::detach() {
  // A shadow that was never initialized has nothing mapped. It stays in the created state and can
  // still be initialized.
  if (state_ == State::created || detached()) {
    DRAVO_TRACE(debugHandler(), 5, "PelkoShadow::detach() already detached");
    return;
  }
  const auto alive = shared_from_this();
  // Comes before the unmapping, so that a consumption loop further up the stack finds itself
  // stopped and does not read the queue again.
  stop();
  conquer_.detach();
  reader_.detach();
  store_->flush();
  DRAVO_TRACE(debugHandler(), 2, "PelkoShadow::detach() detached");
}

// Unlike detach() it does not unmap the files, because a method still on the stack may be holding
// the core alive. The table reader unmaps its own when it is destroyed.
void ShadowCore::abandon() {
  stop();
  store_->silence();
}

void ShadowCore::stop() {
  // Changed first, so that whatever the calls below set off already finds the shadow detached.
  state_ = State::detached;
  syncer_.notifying(false);
  conquer_.doCloseWriterConnection(true);
  conquer_.notifying(false);
}

void ShadowCore::notifying(bool enable) {
  DRAVO_TRACE(debugHandler(), 5, "PelkoShadow()::notifying() notifying: ", enable);
  // Otherwise enabling after a detach would start again what stop() has ended.
  if (detached()) return;
  syncer_.notifying(enable);
  conquer_.notifying(enable);
}

void ShadowCore::yieldTimeIs(double seconds) {
  DRAVO_TRACE(debugHandler(), 5, "PelkoShadow()::yieldTimeIs() yieldTime: ", seconds);
  // conquer() builds its time slice from the pacing at the start of each pass, so a new value
  // holds from the next pass at the latest.
  pacing_.yieldTime = seconds;
}

void ShadowCore::sampleIs(U32 sample) {
  DRAVO_TRACE(debugHandler(), 5, "PelkoShadow()::sampleIs() sample: ", sample);
  pacing_.sample = sample;
}

int ShadowCore::mountStatus() const {
  // An initialized shadow gives 1 until its first sync is complete and 2 from then on, also during
  // a later resync.
  const int status = !initialized() ? 0 : collectionReady_ ? 2 : 1;
  DRAVO_TRACE(debugHandler(), 5, "PelkoShadow::mountStatus(): ", status);
  return status;
}

Reader::Counters ShadowCore::readerCounters() {
  // A copy, so the sizes filled in below do not reach the shared counters.
  Reader::Counters counters = reader_.readerCounters();
  counters.shadowMappedSize = store_->shadowMappedSize();
  counters.fenixMappedSize = store_->fenixMappedSize();
  counters.conquerMappedSize = {conquer_.file(0).mappedSize(), conquer_.file(1).mappedSize()};
  return counters;
}

}  // namespace Pelko
