/*
 * Builds paths inside the run directory and creates the folders that are missing. Names are
 * checked before anything is created, so a refused name leaves no trace on disk. The run directory
 * itself is then examined on each call, while the folders below it are not and rely on its
 * permissions.
 */
#include "base/RunDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "base/Exception.h"
#include "base/Settings.h"

namespace Dravo {
namespace {

void makeFolder(const std::string& path) {
  // EEXIST is no failure, since another process may have made the folder first.
  if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    SystemException::throwException("cannot create ", path);
  }
}

void checkPrivate(const std::string& path) {
  struct stat status;
  // lstat() examines a link itself, where stat() would follow it and hide it.
  if (::lstat(path.c_str(), &status) != 0) SystemException::throwException("cannot examine ", path);
  const char* const fault = S_ISLNK(status.st_mode)                ? "is a symbolic link"
                            : !S_ISDIR(status.st_mode)             ? "is not a directory"
                            : status.st_uid != ::geteuid()         ? "belongs to another user"
                            : status.st_mode & (S_IWGRP | S_IWOTH) ? "can be written by other users"
                                                                   : nullptr;
  if (fault) NoPermissionException::throwException("the run directory ", path, ' ', fault);
}

[[noreturn]] void refuseName(std::string_view name) {
  InvalidArgumentException::throwException('\'', name, "' cannot name a file in the run directory");
}

}  // namespace

bool isSafeFileName(std::string_view name) {
  return !name.empty() && name.size() <= NAME_MAX && name != "." && name != ".." &&
         name.find('/') == name.npos && name.find('\0') == name.npos;
}

bool isSafeRelativePath(std::string_view path) {
  if (path.ends_with('/')) return false;
  // The body runs at least once, so an empty path is refused as an empty name.
  do {
    if (!isSafeFileName(takeItem(path, "/"))) return false;
  } while (!path.empty());
  return true;
}

std::string runDir(std::string_view relative) {
  // An empty `relative` means the run directory itself and is not checked as a name.
  if (!relative.empty() && !isSafeRelativePath(relative)) refuseName(relative);
  std::string path = Settings::runDir();
  makeFolder(path);
  checkPrivate(path);
  while (!relative.empty()) {
    // mkdir() makes only the last part of a path, so "tables/a/b" takes three rounds: tables,
    // tables/a, tables/a/b.
    path = concat(path, '/', takeItem(relative, "/"));
    makeFolder(path);
  }
  return path;
}

std::string runDirEntry(std::string_view folder, std::string_view name) {
  if (!isSafeFileName(name)) refuseName(name);
  return concat(runDir(folder), '/', name);
}

}  // namespace Dravo
