/*
 * Changes and measures files through system calls, and caps their size for a scope.
 */
#include "support/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "base/Exception.h"
#include "base/FileDescriptor.h"

void patchBytes(const std::string& path, U64 offset, const void* bytes, std::size_t size) {
  const Dravo::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (::pwrite(file.get(), bytes, size, offset) != static_cast<ssize_t>(size)) {
    Dravo::SystemException::throwException("cannot patch ", path);
  }
}

U64 allocatedBytes(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) Dravo::SystemException::throwException("no ", path);
  return status.st_blocks * S_BLKSIZE;
}

// Ignoring SIGXFSZ makes a write beyond the limit fail with EFBIG instead of ending the process.
FileSizeLimit::FileSizeLimit(U64 bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
  ::getrlimit(RLIMIT_FSIZE, &old_);
  const rlimit limit{bytes, old_.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The limit goes first, so that the signal's old action is not back while the limit still holds.
FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}
