// Damaging files, measuring them, and running out of room for them.

#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <string>

#include "base/Types.h"

/// Overwrites `size` bytes at `offset` of an existing file.
void patchBytes(const std::string& path, U64 offset, const void* bytes, std::size_t size);

/// Overwrites the 32-bit word at `offset` of an existing file.
inline void patchWord(const std::string& path, U64 offset, U32 word) {
  patchBytes(path, offset, &word, sizeof word);
}

/// The space that the file takes, which its holes do not.
U64 allocatedBytes(const std::string& path);

/// For a scope, no file of this process can grow beyond `bytes`, as if its file system were full.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(U64 bytes);
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit();

 private:
  rlimit old_;
  void (*oldHandler_)(int);
};
