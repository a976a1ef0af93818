#pragma once

#include <optional>

#include "base/FileDescriptor.h"
#include "base/Scheduler.h"
#include "base/UnixSocket.h"
#include "platform/Kel/Kit.h"

namespace KelPyServer {

#define PY_SERVER_ATTRS(ATTR) \
  ATTR(Derived, 258, port)    \
  ATTR(Derived, 259, sockName)

/// The address that an agent registers. A connection to it shows that the process's event loop is
/// alive, and no more: the server hangs up at once, and neither reads nor evaluates anything.
class Server : public Kel::Entity, private Dravo::Platform::FdEventHandler {
  KEL_ENTITY(Server, PY_SERVER_ATTRS)

  /// Listens, in place of any earlier socket, or throws.
  ///
  /// With `inet`: on TCP at the numeric `ipAddress` (empty: loopback) and `port` (0: any free one).
  /// Otherwise at `unixAddress`: an absolute path, or a name in the run directory's folder
  /// "pyserver", by default the process id. No thread is made, whatever `threadingOk` allows.
  void doStartServer(U16 port, const Kel::String& ipAddress, const Kel::String& unixAddress,
                     bool threadingOk, bool inet);

  /// 0 unless it listens on TCP.
  U16 port() const;
  /// The socket's path; empty unless it listens on a Unix socket.
  Kel::String sockName() const { return unix_ ? unix_->path() : ""; }

 private:
  void readFdEvent(int fd) override { Dravo::acceptConnection(fd); }

  std::optional<Dravo::UnixListener> unix_;
  Dravo::FileDescriptor inet_;
  Dravo::Platform::FdWatch watch_;
};

}  // namespace KelPyServer
