// Unix-domain sockets named by a path of any length. Every descriptor made here is non-blocking
// and close-on-exec, and leads to a process of this user or of root.

#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <string>

#include "base/FileDescriptor.h"

namespace Dravo {

/// A listening socket and its file.
class UnixListener {
 public:
  /// Takes the place of a socket that a dead process left at `path`. Throws SystemException, with
  /// EADDRINUSE if somebody listens there or the file is no socket.
  explicit UnixListener(std::string path, int type = SOCK_STREAM);
  UnixListener(const UnixListener&) = delete;
  UnixListener& operator=(const UnixListener&) = delete;
  /// Removes the file, unless it has been replaced or this is a forked child.
  ~UnixListener();

  int fd() const { return socket_.get(); }
  const std::string& path() const { return path_; }

  /// The next connection, or none if none is waiting. Hangs up on peers that are not trusted.
  FileDescriptor accept();

 private:
  std::string path_;
  FileDescriptor socket_;
  ino_t inode_;
  pid_t creator_;
};

/// A connected socket, or none with errno set: ENOENT or ECONNREFUSED if nobody listens, EAGAIN if
/// the listener's backlog is full, EACCES if the listener is not trusted.
FileDescriptor connectUnix(const std::string& path, int type = SOCK_STREAM);

/// The next connection of any listening socket, or none. When the process is out of descriptors it
/// hangs up on the connection, which would otherwise keep an event loop spinning.
FileDescriptor acceptConnection(int listener);

/// Whether the other end of a Unix socket runs as this process's user or as root.
bool peerIsTrusted(int fd);

/// The process at the other end of a Unix socket; 0 if unknown.
pid_t peerPid(int fd);

}  // namespace Dravo
