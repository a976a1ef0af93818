#pragma once

#include <memory>
#include <optional>

#include "base/FileDescriptor.h"
#include "base/Scheduler.h"
#include "platform/Mem/RootPath.h"

namespace Mem {

/// A reader's end of the kick socket (see KickProtocol.h). The derived class connects and reports
/// where it stands; the writer acknowledges; the derived class enables consumption; and from then
/// on every kick runs doProcessNotifications(), whose result is reported.
///
/// The handlers are called only from the event loop, except that doConnect() tells of its success
/// at once. A handler may close the connection or stop notifications. It must not destroy this
/// object before the entry from the loop has returned.
class ReaderKickSm : protected Dravo::Platform::CallbackHandler,
                     protected Dravo::Platform::FdEventHandler {
 public:
  ReaderKickSm(Dravo::Platform::DebugHandler& handler, const RootPath& root);
  ~ReaderKickSm() override;

  bool connected() const { return bool(socket_); }
  /// The writer has acknowledged this connection.
  bool ready() const { return ready_; }
  /// Kicks lead to passes. Cleared when a connection ends.
  bool enabled() const { return enabled_; }
  void enabledIs(bool enabled) { enabled_ = enabled; }
  /// Notifications are switched off; a pass ends when it sees this.
  bool stopped() const { return stopped_; }
  /// Set by a pass that has work left, to be called again in the loop's next turn.
  bool yielded() const { return yielded_; }
  void yieldedIs(bool yielded) { yielded_ = yielded; }
  U64 previousSeqSent() const { return previousSeqSent_; }

  /// Connects now if a writer listens. Does nothing if connected.
  void doConnect();

  /// Reports to the writer, if connected. The first report after a lost connection is lowered to
  /// the last one that the old connection carried: what the reader consumed after that, nobody was
  /// keeping complete for it.
  void sendSequence(U64 sequence);

  /// Has the event loop run a pass.
  void doConquer();

  /// While off, kicks are counted and no pass runs. Switching on has the loop run one.
  void notifying(bool on);

  /// Hangs up. Unless `quietly`, handleConnected() is called.
  void doCloseWriterConnection(bool quietly);

 protected:
  virtual void readerKicksCounterInc(U32 kicks) = 0;
  /// One pass; returns the sequence reached. A CorruptionDetectedException from it counts as dealt
  /// with and ends the connection quietly.
  virtual U64 doProcessNotifications() = 0;
  /// The connection was made or lost; connected() tells which. Before a loss is told, one last pass
  /// picks up what the writer left.
  virtual void handleConnected() = 0;
  virtual void handleAck() = 0;
  virtual void handleEnabled() = 0;

  // The entries from the event loop.
  void callback() override;
  void readFdEvent(int fd) override;
  void writeFdEvent(int fd) override;

 private:
  void runPass();
  void transmit();

  const RootPath root_;
  const std::string socketPath_;
  Dravo::Platform::DebugHandler& trace_;
  std::string name_;

  Dravo::FileDescriptor socket_;
  Dravo::Platform::FdWatch watch_;
  std::shared_ptr<Dravo::Platform::CallbackControl> pass_;

  bool ready_ = false;
  bool enabled_ = false;
  bool stopped_ = false;
  bool yielded_ = false;
  bool reportedOnConnection_ = false;
  U64 previousSeqSent_ = 0;
  /// The last report that an open connection took.
  std::optional<U64> delivered_;
};

}  // namespace Mem
