/*
 * Tells connected readers over a Unix socket that shared memory has changed, and keeps track of
 * how far each has got. Unless the collection is local, createKickSocket() has to take the lock
 * before doEnableListen() may open the socket. An accepted connection becomes a Peer and counts as
 * a reader from its first report on. Changes go out through kickLater(), scheduleKicks() and
 * callback(); reports come in through handleReport(), which kicks again at once if the reader is
 * still behind. Both paths share someReaderWaits_, which spares kickLater() any work while no
 * caught-up reader needs waking.
 */
#include "platform/Mem/WriterKickSm.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/Assert.h"
#include "platform/Mem/KickProtocol.h"

namespace Mem {

// One connection, with at most one unanswered kick from kickIfBehind(). If 5 was reported and the
// sequence is 6, a kick goes out; 7 and 8 then send nothing until a report clears `kicked`.
class WriterKickSm::Peer final : private Dravo::Platform::FdEventHandler {
 public:
  Peer(WriterKickSm& writer, Dravo::FileDescriptor connection)
      : writer_(writer),
        socket_(std::move(connection)),
        watch_(Dravo::Platform::watchFd(socket_.get(), *this)) {}

  int socket() const { return socket_.get(); }
  bool registered() const { return reported != kNoReader; }

  // A failure needs no handling. A full socket holds kicks enough, and a closed one is readable.
  void send(Kick::Signal signal) const { Kick::send(socket(), signal); }

  // Returns whether the reader has caught up and waits for the next change.
  bool kickIfBehind(U64 sequence) {
    if (!registered() || kicked) return false;
    if (reported == sequence) return true;
    send(Kick::Signal::kick);
    kicked = true;
    return false;
  }

  std::string name;
  U64 reported = kNoReader;
  bool kicked = false;

 private:
  void readFdEvent(int) override { writer_.handleReport(*this); }

  WriterKickSm& writer_;
  Dravo::FileDescriptor socket_;
  // Declared after socket_, so that the watch ends before the descriptor it watches is closed.
  Dravo::Platform::FdWatch watch_;
};

WriterKickSm::WriterKickSm(Dravo::Platform::DebugHandler& handler, const RootPath& root, bool local,
                           bool serveReaders)
    : Debuggable(handler),
      root_(root),
      lockName_(root.socknamePrefix()),
      socketPath_(root.socketPath()),
      local_(local),
      serveReaders_(serveReaders) {}

// Defined here because the list needs the complete Peer, which the header only declares.
WriterKickSm::~WriterKickSm() = default;

void WriterKickSm::createKickSocket() {
  if (local_ || lock_) return;
  lock_.emplace(root_, lockName_);
  // Written only once the lock is held, so a refused rival leaves the holder's record alone.
  lock_->recordOwner();
}

void WriterKickSm::doEnableListen() {
  if (local_ || !serveReaders_ || listenerWatch_) return;
  DRAVO_ASSERT(lock_, "WriterKickSm::doEnableListen() before createKickSocket()");
  // With the lock held, whatever has the name is left over, even if a dying writer still listens.
  root_.removeFile(socketPath_.substr(socketPath_.rfind('/') + 1));
  kicks_ = Dravo::Platform::getCallbackControl(*this);
  listener_.emplace(socketPath_, Kick::kSocketType);
  // Set last, as it also marks the work as done: if the listener throws, a later call tries again.
  listenerWatch_ = Dravo::Platform::watchFd(listener_->fd(), *this);
}

void WriterKickSm::deleteKickSocket() {
  kicks_.reset();
  listenerWatch_.reset();
  listener_.reset();
  dropReaders();
  lock_.reset();
}

void WriterKickSm::dropReaders() {
  peers_.clear();
  someReaderWaits_ = false;
}

bool WriterKickSm::validateSocket() const {
  struct stat status;
  // Without a listener there is nothing to miss. As lstat() follows no link, a symbolic link in
  // the socket's place counts as gone.
  if (!listener_ || (::lstat(socketPath_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))) {
    return true;
  }
  DRAVO_TRACE(debugHandler(), 0, "WriterKickSm::validateSocket() ", socketPath_, " is gone");
  return false;
}

U64 WriterKickSm::lowestSequence(std::string_view readerName) const {
  U64 lowest = kNoReader;
  for (const Peer& peer : peers_) {
    // Peers that have yet to report hold kNoReader, the largest value, and so never lower the
    // result.
    if (readerName.empty() || peer.name == readerName) lowest = std::min(lowest, peer.reported);
  }
  return lowest;
}

U32 WriterKickSm::numReaders() const {
  return std::count_if(peers_.begin(), peers_.end(), [](auto& peer) { return peer.registered(); });
}

void WriterKickSm::scheduleKicks() {
  someReaderWaits_ = false;
  kicks_->schedule();
}

void WriterKickSm::callback() {
  // The |= does not short-circuit, so the loop reaches the peers after one that waits.
  for (Peer& peer : peers_) someReaderWaits_ |= peer.kickIfBehind(sequence_);
}

void WriterKickSm::kickAll() {
  // These kicks expect no answer, as a reader that has caught up has nothing new to report.
  for (const Peer& peer : peers_) {
    // Leaves `kicked` alone: if it were set, a reader with nothing to report would get no further
    // kick from kickIfBehind().
    if (peer.registered()) peer.send(Kick::Signal::kick);
  }
}

void WriterKickSm::readFdEvent(int) {
  if (Dravo::FileDescriptor connection = listener_->accept()) {
    // Built in place in a list, which never moves its elements, since the Peer has given its own
    // address to the watch.
    peers_.emplace_back(*this, std::move(connection));
  }
}

void WriterKickSm::handleReport(Peer& peer) {
  Kick::Report report;
  const Kick::Received received = Kick::receive(peer.socket(), report);
  if (received == Kick::Received::nothing) return;

  // The hang-up is tested first because `report` may not be filled in then. A sequence above the
  // writer's own cannot be genuine progress, so that reader is cut off too.
  if (received == Kick::Received::hangUp || report.sequence > sequence_) {
    DRAVO_TRACE(debugHandler(), 2, "WriterKickSm closing the connection of reader ", peer.name);
    peers_.remove_if([gone = &peer](const Peer& other) { return &other == gone; });
  } else {
    if (!peer.registered()) {
      // A name that fills the whole array has no terminator, hence the bound.
      peer.name.assign(report.name, ::strnlen(report.name, sizeof report.name));
      DRAVO_TRACE(debugHandler(), 2, "WriterKickSm reader ", peer.name, " at ", report.sequence);
      peer.send(Kick::Signal::acknowledge);
    }
    peer.reported = report.sequence;
    peer.kicked = false;
    someReaderWaits_ |= peer.kickIfBehind(sequence_);
  }
  // Comes last and does not touch `peer`, which may have been destroyed above.
  handleReaderProgress();
}

}  // namespace Mem
