/*
 * Replaces the descriptor held, closing the old one without disturbing the caller's errno.
 */
#include "base/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace Dravo {

void FileDescriptor::reset(int fd) noexcept {
  const int old = std::exchange(fd_, fd);
  if (old < 0) return;
  const int savedErrno = errno;
  ::close(old);
  errno = savedErrno;
}

}  // namespace Dravo
