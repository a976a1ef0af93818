// The run directory holds what the processes of one system share: sockets, registrations and table
// files. Only its owner can write to it, so what is found inside can be trusted as far as the owner
// is, provided that no name from outside leads out of it.

#pragma once

#include <string>
#include <string_view>

namespace Dravo {

/// Whether `name` can name an entry of a directory and nothing else: it is not empty, "." or "..",
/// not too long, and holds no slash or NUL.
bool isSafeFileName(std::string_view name);

/// Whether `path` is one or more safe file names with single slashes between them.
bool isSafeRelativePath(std::string_view path);

/// The path of the run directory, or of the folder `relative` in it ("tables/a/b"). Whatever is
/// missing is created with mode 0700.
///
/// Throws NoPermissionException if the run directory is a link, or another user owns it or may
/// write to it; InvalidArgumentException if `relative` is not safe; else SystemException.
std::string runDir(std::string_view relative = {});

/// The path of the entry `name`, which must be a safe file name, in runDir(folder).
std::string runDirEntry(std::string_view folder, std::string_view name);

}  // namespace Dravo
