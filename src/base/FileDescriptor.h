#pragma once

#include <utility>

namespace Dravo {

/// Owns one file descriptor, or none.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  /// Takes over `fd`. A negative number, as a failed system call returns, means none.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~FileDescriptor() { reset(); }

  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }

  /// Closes the descriptor held and takes over `fd`. Leaves errno as it was.
  void reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

}  // namespace Dravo
