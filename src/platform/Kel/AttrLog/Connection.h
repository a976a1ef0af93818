#pragma once

#include <memory>
#include <string>

#include "base/FileDescriptor.h"
#include "base/Scheduler.h"
#include "platform/Kel/AttrLog/Demuxer.h"

namespace Kel::NboAttrLog {

/// Either end of an attribute log, on a stream socket that never blocks.
///
/// What is written during one turn of the event loop leaves in one write. Only whole frames are
/// dispatched; the first that breaks the protocol closes the connection, and the peer is told why.
/// An exception from an entity's handler is none of the connection's business and passes through.
class Connection final : public PtrInterface,
                         private Dravo::Platform::FdEventHandler,
                         private Dravo::Platform::CallbackHandler {
 public:
  class Owner {
   public:
    /// A record for the entity kConnection that the connection does not know itself.
    virtual void handleControl(S32 id, In& in) = 0;
    /// Whether the peer may speak of entities yet. Until then only the connection's own records,
    /// other than orphans, are admitted.
    virtual bool acceptsEntities() const { return true; }
    /// A record of the peer's has been applied to `entity`.
    virtual void handleWritten(Entity&) {}
    /// The last call. `fault` is empty if the peer has just hung up. May drop the connection.
    virtual void handleClosed(const std::string& fault) = 0;

   protected:
    ~Owner() = default;
  };

  Connection(Dravo::FileDescriptor socket, Role role, Owner& owner);
  ~Connection() override;

  Demuxer& demuxer() { return demuxer_; }
  bool isOpen() const { return owner_; }

  /// Sends what the socket takes without waiting, and hangs up. The owner hears no more.
  void close();

  /// Does the connection's work without the event loop, waiting for at most `seconds`.
  void poll(double seconds);

  /// For a process that is about to end on an exception that nothing has handled: sends what the
  /// open connections of the mounting role have written, in their outbound logs and in their
  /// pending flow-outs, waiting for at most `seconds` in all for sockets that are full. Nothing is
  /// read and no handler is called, so the connections are of no further use.
  static void sendQueuedBeforeEnd(double seconds);

 private:
  /// One round of sendQueuedBeforeEnd(): false while the socket is full.
  bool sendBeforeEnd();
  void readFdEvent(int fd) override;
  void writeFdEvent(int) override { flush(); }
  void callback() override;

  void handleOutput();
  void flush();
  /// False when the socket has left something over.
  bool write();
  /// Dispatches the whole frames that have been read, and refuses a peer that breaks the protocol.
  void dispatchBuffered();
  void dispatchFrames();
  void dispatch(Record& record);
  void refuse(std::string_view fault);
  void end(const std::string& fault);

  Owner* owner_;  // Null once closed.
  Dravo::FileDescriptor socket_;
  Dravo::Platform::FdWatch watch_;
  const std::shared_ptr<Dravo::Platform::CallbackControl> flush_;
  bool socketFull_ = false;
  bool redispatch_ = false;  // Frames that have been read wait behind one whose handler has thrown.
  std::string inbound_;
  std::size_t dispatched_ = 0;  // Bytes at the front of inbound_.
  Demuxer demuxer_;
};

/// A peer's text, fit for a message: cut to a line's length, and without control characters.
std::string printable(std::string_view text);

/// Writes a time-stamped line to standard error.
void report(std::string_view text);

}  // namespace Kel::NboAttrLog
