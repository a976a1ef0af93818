/*
 * Compares the writer identity in the fenix file with the one the map is attached to, and detaches
 * or attaches the map when they differ. File events and timer expiries both go through notify(),
 * which reads the identity, hands it to followWriter() and then has finishLooking() arm or cancel
 * the retry timer. Detaching and attaching can run callbacks that delete this object, so a
 * lifeline token on the stack is checked before members are used again.
 */
#include "Pelko/ReaderMounter.h"

#include <utility>

#include "Pelko/ControlBase.h"
#include "base/Syslog.h"
#include "platform/Mem/WriterSentry.h"

namespace Pelko {

ReaderMounter::ReaderMounter(ControlBase& map)
    : Watcher(map.debugHandler()),
      pelkoMap_(map),
      watch_(debugHandler(), map.backEnd().rootPath().pathOf(SharedMem::FenixFile::FENIX_NAME),
             *this) {
  if (watch_.initialize()) return;
  DRAVO_TRACE(debugHandler(), 1,
              "ReaderMounter::ReaderMounter() failed to initialize watch, try to recompute path");
  watch_.recomputePath();
}

void ReaderMounter::notify(const std::string& eventName, U32) {
  DRAVO_TRACE(debugHandler(), 5, "ReaderMounter::notify() ", pelkoMap_.rootPath(),
              " eventName: ", eventName);
  countEvent();
  if (eventName == Mem::kCorruptionFileName) return;
  if (pelkoMap_.advertised_ && !pelkoMap_.notifying_) {
    DRAVO_TRACE(debugHandler(), 5,
                "ReaderMounter::notify() ignoring notify, advertised:", pelkoMap_.advertised_,
                " notifying:", pelkoMap_.notifying_);
    return;
  }

  // A call made from inside a callback leaves a mark for the outer call and returns, so the map is
  // not attached or detached again halfway through a change.
  if (std::exchange(looking_, true)) {
    askedAgain_ = true;
    return;
  }

  const auto life = lifeline_.watch();
  try {
    // A callback that runs the event loop may take the only event that tells of a new writer.
    for (SharedMem::FenixId writer = currentWriter();;) {
      // Cleared before the map is touched, since clearing it afterwards would lose a request that
      // a callback made during followWriter().
      askedAgain_ = false;
      followWriter(eventName, writer);
      if (life.expired() || !askedAgain_) break;
      // After following 7, a second reading of 9 goes round again with 9, while another 7 ends the
      // loop, so repeated events for one writer cannot keep it running.
      const SharedMem::FenixId followed = std::exchange(writer, currentWriter());
      if (writer == followed) break;
    }
  } catch (...) {
    // If looking_ stayed true after an exception, later calls would take themselves for nested
    // ones and return without looking.
    if (!life.expired()) finishLooking();
    throw;
  }
  if (!life.expired()) finishLooking();
}

SharedMem::FenixId ReaderMounter::currentWriter() const {
  return SharedMem::FenixFile(debugHandler(), pelkoMap_.backEnd().rootPath()).read();
}

void ReaderMounter::followWriter(const std::string& eventName, SharedMem::FenixId writer) {
  const SharedMem::FenixId none = 0;
  const SharedMem::FenixId attached = pelkoMap_.fenixId();
  DRAVO_TRACE(debugHandler(), 2, "PelkoMap::ReaderMounter::notify() eventName: ", eventName,
              " fenixId: ", writer, " pelkoMap.fenixId: ", attached, " mode: ", pelkoMap_.md_.mode);

  if (writer != attached) {
    const auto life = lifeline_.watch();
    // Going from writer 5 to 7 detaches and then attaches; going from 0 to 7 has nothing to let go
    // of.
    if (attached != none) pelkoMap_.detach();
    if (!life.expired()) pelkoMap_.attach();
  } else if (writer != none && pelkoMap_.md_.mode != PelkoType::reader && !pelkoMap_.connected()) {
    // The writer has restarted on the same files, or will: the shadow needs its socket back.
    pelkoMap_.attach();
  }
}

void ReaderMounter::finishLooking() {
  looking_ = false;
  if (!fullyAttached()) {
    armRemountTimer();
  } else if (timer_) {
    remountTimeouts_ = 0;
    timer_->cancel();
  }
}

void ReaderMounter::armRemountTimer() {
  if (!timer_) timer_ = Dravo::Platform::getTimerControl(*this);
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::ReaderMounter::notify() arming remount timer");
  timer_->arm(kRemountSeconds);
}

bool ReaderMounter::fullyAttached() const {
  if (pelkoMap_.md_.mode == PelkoType::reader) return pelkoMap_.mountStatus() == 1;
  return pelkoMap_.mountStatus() > 0 && pelkoMap_.connected();
}

void ReaderMounter::timeout() {
  // Copied because finishLooking() resets the member on success: a remount on the third expiry
  // still logs 3.
  const U32 timeouts = ++remountTimeouts_;
  if (timeouts == 1) {
    DRAVO_TRACE(debugHandler(), 1, "ReaderMounter::timeout() start retrying to mount ",
                pelkoMap_.tableName_,
                ". This message can be safely ignored if the writer is not running.");
  }
  const auto life = lifeline_.watch();
  notify("remount timeout", 0);
  if (life.expired() || !fullyAttached()) return;

  const std::string line =
      Dravo::concat("CANARY: ", debugHandler().name(), " ReaderMounter::timeout() remounted after ",
                    timeouts, " timeouts");
  DRAVO_TRACE(debugHandler(), 1, line);
  Dravo::logCanary(line);
}

}  // namespace Pelko
