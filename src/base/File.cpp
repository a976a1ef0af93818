/*
 * Reads and writes files with plain system calls, leaving the cause of a failure in errno.
 * FileDescriptor closes without changing errno, so the cause survives the early returns.
 */
#include "base/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Dravo {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = TEMP_FAILURE_RETRY(::write(fd, bytes.data(), bytes.size()));
    if (written < 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::optional<std::string> readFile(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::nullopt;
  std::string contents;
  char block[4096];
  // Reads until the end instead of asking for the size, which is 0 for many files in /proc.
  while (const ssize_t length = TEMP_FAILURE_RETRY(::read(file.get(), block, sizeof block))) {
    if (length < 0) return std::nullopt;
    contents.append(block, length);
  }
  return contents;
}

bool writeFile(const std::string& path, std::string_view contents) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // Closes by hand because close() can report a late write error; release() keeps the destructor
  // from closing again.
  return file && writeAll(file.get(), contents) && ::close(file.release()) == 0;
}

bool replaceFile(const std::string& path, std::string_view contents) {
  // The draft must share the target's directory, as rename() cannot cross file systems. A path
  // without a slash gives an empty prefix, hence the current directory.
  std::string draft = path.substr(0, path.rfind('/') + 1) + ".draft-XXXXXX";
  const FileDescriptor file(::mkostemp(draft.data(), O_CLOEXEC));
  if (!file) return false;
  if (writeAll(file.get(), contents) && std::rename(draft.c_str(), path.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(draft.c_str());
  errno = error;
  return false;
}

}  // namespace Dravo
