#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/DebugHandler.h"
#include "base/FileDescriptor.h"

namespace Mem {

/// The directory of one collection's files: its name under "tables" in the run directory.
///
/// Every file is reached through here, step by step from the run directory and through no symbolic
/// link, so that neither a name nor a planted link leads anywhere else. Constructing and copying
/// touch no file.
class RootPath : public Dravo::Debuggable {
 public:
  /// Slashes in `name` make subdirectories; leading and doubled ones mean nothing. Throws
  /// InvalidArgumentException for a name that contains "..". Writer and readers get the same
  /// directory; `mayCreate` only lets this user of it create it.
  RootPath(Dravo::Platform::DebugHandler& handler, std::string_view name, bool mayCreate);
  virtual ~RootPath() = default;

  /// As given.
  const std::string& name() const { return name_; }
  /// The directory, without a closing slash. This is also how a root path prints.
  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view file) const;

  /// Names the kick socket.
  virtual const char* socknamePrefix() const { return "shmem"; }
  std::string socketPath() const;

  /// None, with errno set, if the directory is missing and may not be created, lies behind a link,
  /// or the run directory is not private to this user.
  Dravo::FileDescriptor openDirectory() const;

  /// Opens a regular file with the flags of open(2); none, with errno set, on failure.
  Dravo::FileDescriptor openFile(const std::string& file, int flags) const;

  /// The length of a regular file; 0 if there is none.
  U64 fileSize(const std::string& file) const;
  bool hasFile(const std::string& file) const;

  /// At most `limit` bytes from the start of the file; empty if it cannot be read.
  std::string readFile(const std::string& file, std::size_t limit) const;

  /// Puts a new file in place by renaming. False, with errno set, on failure.
  [[nodiscard]] bool replaceFile(const std::string& file, std::string_view contents) const;

  /// A missing file is no error; any other failure is traced.
  void removeFile(const std::string& file) const;

 private:
  Dravo::FileDescriptor walk(bool create) const;

  std::string name_;
  std::string path_;
  /// How much of `path_` is the run directory.
  std::size_t runDirLength_;
  bool mayCreate_;
};

std::ostream& operator<<(std::ostream& out, const RootPath& root);

}  // namespace Mem
