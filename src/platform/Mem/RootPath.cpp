/*
 * Turns a collection's name into a directory and carries out file operations relative to a
 * descriptor of it. The constructor only builds the path as text; walk() later opens it folder by
 * folder, and openFile() opens a file inside the result. Size, presence and contents are all read
 * through openFile(), while replacing and removing also use the directory itself. A failed open is
 * passed up as an empty descriptor with the reason in errno.
 */
#include "platform/Mem/RootPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "base/Exception.h"
#include "base/File.h"
#include "base/Settings.h"

namespace Mem {

using Dravo::FileDescriptor;

namespace {

constexpr std::string_view kTablesFolder = "/tables";

FileDescriptor refuse(int error) {
  errno = error;
  return {};
}

FileDescriptor enter(int parent, const std::string& folder, bool create) {
  // The result is ignored because the folder may exist already; if it is still missing, the open
  // below fails.
  if (create) ::mkdirat(parent, folder.c_str(), S_IRWXU);
  // O_NOFOLLOW guards only the last part of a path, so walk() passes the folders below the run
  // directory singly.
  return FileDescriptor(
      ::openat(parent, folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Others may read the folder but not write to it: mode 0755 passes, 0775 does not.
bool isPrivate(const FileDescriptor& folder) {
  struct stat status;
  return ::fstat(folder.get(), &status) == 0 && status.st_uid == ::geteuid() &&
         !(status.st_mode & (S_IWGRP | S_IWOTH));
}

}  // namespace

// Builds "/tables/a/b" below the run directory from the name "a//./b". runDirLength_ is measured
// while path_ holds nothing but the run directory, so path_ must stay declared before it.
RootPath::RootPath(Dravo::Platform::DebugHandler& handler, std::string_view name, bool mayCreate)
    : Debuggable(handler),
      name_(name),
      path_(Dravo::Settings::runDir()),
      runDirLength_(path_.size()),
      mayCreate_(mayCreate) {
  // The test is for the two dots anywhere, so "a..b" is refused too. A NUL would cut the path
  // short in system calls.
  if (name.find("..") != name.npos || name.find('\0') != name.npos) {
    Dravo::InvalidArgumentException::throwException("RootPath::RootPath() bad name: ", name);
  }
  path_ += kTablesFolder;
  while (!name.empty()) {
    const std::string_view folder = Dravo::takeItem(name, "/");
    if (!folder.empty() && folder != ".") path_.append("/").append(folder);
  }
}

std::string RootPath::pathOf(std::string_view file) const {
  return Dravo::concat(path_, '/', file);
}

std::string RootPath::socketPath() const { return pathOf(socknamePrefix()) + ".sock"; }

FileDescriptor RootPath::openDirectory() const { return walk(mayCreate_); }

FileDescriptor RootPath::walk(bool create) const {
  // A collection without a name would keep its files among the others' directories.
  if (path_.size() == runDirLength_ + kTablesFolder.size()) return refuse(ENOENT);

  FileDescriptor folder = enter(AT_FDCWD, path_.substr(0, runDirLength_), create);
  if (folder && !isPrivate(folder)) return refuse(EACCES);
  // The extra 1 skips the slash, so the first folder taken is "tables".
  std::string_view rest = std::string_view(path_).substr(runDirLength_ + 1);
  while (folder && !rest.empty()) {
    // The parent stays open until its child has been opened, as the assignment comes after the
    // call.
    folder = enter(folder.get(), std::string(Dravo::takeItem(rest, "/")), create);
  }
  return folder;
}

FileDescriptor RootPath::openFile(const std::string& file, int flags) const {
  // Folders are created only for an open that may create the file, so looking for a file leaves no
  // directories behind.
  const FileDescriptor folder = walk(mayCreate_ && (flags & O_CREAT));
  if (!folder) return {};
  // Non-blocking, or a pipe in the file's place would hang the open.
  FileDescriptor opened(::openat(folder.get(), file.c_str(),
                                 flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR));
  struct stat status;
  if (!opened || ::fstat(opened.get(), &status) != 0) return {};
  // The type is taken from the open descriptor, so it is that of the very file returned.
  return S_ISREG(status.st_mode) ? std::move(opened) : refuse(EINVAL);
}

// O_PATH is enough for fstat() and needs no read permission on the file.
U64 RootPath::fileSize(const std::string& file) const {
  const FileDescriptor opened = openFile(file, O_PATH);
  struct stat status;
  return opened && ::fstat(opened.get(), &status) == 0 ? status.st_size : 0;
}

bool RootPath::hasFile(const std::string& file) const { return bool(openFile(file, O_PATH)); }

std::string RootPath::readFile(const std::string& file, std::size_t limit) const {
  const FileDescriptor opened = openFile(file, O_RDONLY);
  if (!opened) return {};
  std::string contents(limit, '\0');
  // A failed read gives -1, which becomes an empty string; a file of 30 bytes with a limit of 100
  // gives 30.
  contents.resize(std::max<ssize_t>(::read(opened.get(), contents.data(), limit), 0));
  return contents;
}

bool RootPath::replaceFile(const std::string& file, std::string_view contents) const {
  const FileDescriptor folder = openDirectory();
  if (!folder) return false;
  // The process number keeps two writing processes off each other's drafts, and the draft lies in
  // the target's own directory, so the rename replaces the file in one step.
  const std::string draft = Dravo::concat('.', file, '.', ::getpid());
  FileDescriptor opened = openFile(draft, O_WRONLY | O_CREAT | O_TRUNC);
  const bool written = opened && Dravo::writeAll(opened.get(), contents);
  // Closed under the draft's name, so that watchers get one event and not two.
  opened.reset();
  if (written && ::renameat(folder.get(), draft.c_str(), folder.get(), file.c_str()) == 0) {
    return true;
  }
  // unlinkat() may overwrite the errno that the caller is to see.
  const int error = errno;
  ::unlinkat(folder.get(), draft.c_str(), 0);
  errno = error;
  return false;
}

void RootPath::removeFile(const std::string& file) const {
  const FileDescriptor folder = walk(false);
  // A missing directory also gives ENOENT and counts as a missing file.
  if ((folder && ::unlinkat(folder.get(), file.c_str(), 0) == 0) || errno == ENOENT) return;
  DRAVO_TRACE(debugHandler(), 0, "RootPath::removeFile() cannot remove ", path_, '/', file, ": ",
              std::strerror(errno));
}

std::ostream& operator<<(std::ostream& out, const RootPath& root) { return out << root.path(); }

}  // namespace Mem
