/*
 * Keeps a reader in step with its writer over one socket, driven by the event loop. A kick, a
 * scheduled callback or a hang-up leads to runPass(), which reports the sequence reached through
 * sendSequence() and transmit(). No pass runs until the derived class has set enabled_, and
 * closing clears it again, while delivered_ outlives the connection to limit the first report on
 * the next.
 */
#include "platform/Mem/ReaderKickSm.h"

#include <algorithm>
#include <cstring>

#include "base/Exception.h"
#include "base/UnixSocket.h"
#include "platform/Mem/KickProtocol.h"
#include "platform/Mem/WriterLock.h"

namespace Mem {

ReaderKickSm::ReaderKickSm(Dravo::Platform::DebugHandler& handler, const RootPath& root)
    : root_(root),
      socketPath_(root.socketPath()),
      trace_(handler),
      pass_(Dravo::Platform::getCallbackControl(*this)) {}

ReaderKickSm::~ReaderKickSm() = default;

void ReaderKickSm::doConnect() {
  if (connected()) return;
  Dravo::FileDescriptor socket;
  if (root_.openDirectory()) socket = Dravo::connectUnix(socketPath_, Kick::kSocketType);
  if (!socket) {
    DRAVO_TRACE(trace_, 1, "ReaderKickSm::doConnect() ", socketPath_, ": ", std::strerror(errno));
    return;
  }
  watch_ = Dravo::Platform::watchFd(socket.get(), *this);
  socket_ = std::move(socket);
  name_ = processName();
  reportedOnConnection_ = false;
  // Comes last because the handler may report at once, which needs the socket, the watch and the
  // name.
  handleConnected();
}

void ReaderKickSm::doCloseWriterConnection(bool quietly) {
  const bool wasConnected = connected();
  watch_.reset();
  socket_.reset();
  pass_->cancel();
  ready_ = enabled_ = false;
  if (wasConnected && !quietly) handleConnected();
}

void ReaderKickSm::sendSequence(U64 sequence) {
  if (!connected()) return;
  // If 40 was the last report delivered and the reader has since reached 55, a new connection
  // starts with 40. Its next report is not lowered.
  if (!reportedOnConnection_ && delivered_) sequence = std::min(sequence, *delivered_);
  reportedOnConnection_ = true;
  previousSeqSent_ = sequence;
  transmit();
}

void ReaderKickSm::transmit() {
  // Built afresh on every try, so a report that had to wait goes out with the newest sequence.
  Kick::Report report{previousSeqSent_, {}};
  name_.copy(report.name, sizeof report.name);
  const bool sent = Kick::send(socket_.get(), report);
  if (sent) delivered_ = previousSeqSent_;
  // A writer that has gone shows as a readable socket; one that is only slow gets the report later.
  watch_->writeInterestIs(!sent && errno != EPIPE && errno != ECONNRESET);
}

void ReaderKickSm::writeFdEvent(int) { transmit(); }

void ReaderKickSm::doConquer() {
  if (enabled_ && !stopped_) pass_->schedule();
}

void ReaderKickSm::notifying(bool on) {
  stopped_ = !on;
  // Makes up for kicks that were only counted while notifications were off; when switching off, it
  // does nothing.
  doConquer();
}

void ReaderKickSm::callback() { runPass(); }

void ReaderKickSm::readFdEvent(int fd) {
  Kick::Signal signal;
  const Kick::Received received = Kick::receive(fd, signal);
  if (received == Kick::Received::nothing) return;

  if (received == Kick::Received::message && signal == Kick::Signal::kick) {
    readerKicksCounterInc(1);
    runPass();
  } else if (received == Kick::Received::message && signal == Kick::Signal::acknowledge) {
    ready_ = true;
    handleAck();
  } else {
    // Must precede the close, which clears enabled_. If this pass closes the connection quietly,
    // the second close tells nobody.
    runPass();
    doCloseWriterConnection(false);
  }
}

void ReaderKickSm::runPass() {
  if (!enabled_ || stopped_) return;
  // This pass does the work of one already scheduled.
  pass_->cancel();
  try {
    const U64 reached = doProcessNotifications();
    // If there is nothing new to report, the report that answers the kick is already on its way.
    if (reached > previousSeqSent_) sendSequence(reached);
    if (yielded_) doConquer();
  } catch (const Dravo::CorruptionDetectedException&) {
    doCloseWriterConnection(true);
  } catch (...) {
    // No further kick comes until this one is answered.
    doConquer();
    throw;
  }
}

}  // namespace Mem
