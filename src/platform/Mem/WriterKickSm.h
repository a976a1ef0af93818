#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "base/Scheduler.h"
#include "base/UnixSocket.h"
#include "platform/Mem/RootPath.h"
#include "platform/Mem/WriterLock.h"

namespace Mem {

/// The writer's end of the kick socket (see KickProtocol.h), and the holder of the writer lock. It
/// never waits for a reader. For a local collection every operation does nothing.
class WriterKickSm : public Dravo::Debuggable,
                     private Dravo::Platform::CallbackHandler,
                     private Dravo::Platform::FdEventHandler {
 public:
  static constexpr U64 kNoReader = ~U64{0};

  ~WriterKickSm() override;

  /// Makes this the one writer: takes the lock that has the root path's socket prefix as its name.
  /// Throws InvalidInitializeException if another has it. Does nothing if this one has.
  void createKickSocket();
  /// Lets readers connect.
  void doEnableListen();
  /// Hangs up on all readers, removes the socket and gives up the lock.
  void deleteKickSocket();

  /// Whether the socket is still in place; traces at level 0 if not.
  bool validateSocket() const;

  /// For WriterLock::AutoLock.
  WriterLock::AutoLock::Handle lockHandle() const { return lock_ ? &*lock_ : nullptr; }

  /// The sequence of the newest change.
  U64 sequence() const { return sequence_; }

  /// The lowest sequence reported by the readers of that process name, or by all readers for the
  /// empty name; kNoReader if there is none.
  U64 lowestSequence(std::string_view readerName = {}) const;
  U32 numReaders() const;

 protected:
  /// Without `serveReaders` it only holds the lock.
  WriterKickSm(Dravo::Platform::DebugHandler& handler, const RootPath& root, bool local,
               bool serveReaders);

  /// After advancing `sequence_`. Readers are kicked from the event loop, once for all changes of a
  /// turn, and not at all while each has a kick to answer.
  void kickLater() {
    if (someReaderWaits_) [[unlikely]]
      scheduleKicks();
  }

  /// Has every reader look at shared memory again although the sequence is the same.
  void kickAll();

  /// They reconnect, and learn then what they have missed.
  void dropReaders();

  /// A reader has reported or left. Called from the event loop.
  virtual void handleReaderProgress() = 0;

  U64 sequence_ = 0;

 private:
  class Peer;

  void scheduleKicks();
  void callback() override;
  void readFdEvent(int fd) override;
  void handleReport(Peer& peer);

  const RootPath root_;
  const std::string lockName_;
  const std::string socketPath_;
  const bool local_;
  const bool serveReaders_;
  /// Some reader may have caught up, and would not look again unless kicked.
  bool someReaderWaits_ = false;

  // Destroyed from the bottom up: a reader has lost its connection before another writer can start.
  std::optional<WriterLock> lock_;
  std::list<Peer> peers_;
  std::optional<Dravo::UnixListener> listener_;
  Dravo::Platform::FdWatch listenerWatch_;
  std::shared_ptr<Dravo::Platform::CallbackControl> kicks_;
};

}  // namespace Mem
