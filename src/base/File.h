// Reading and writing small files whole. Failures are reported through errno.

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/FileDescriptor.h"

namespace Dravo {

/// Writes all of `bytes`, going on after short and interrupted writes.
bool writeAll(int fd, std::string_view bytes);

std::optional<std::string> readFile(const std::string& path);

/// Creates or truncates the file and writes it in place, which also suits the files of /proc.
bool writeFile(const std::string& path, std::string_view contents);

/// Puts a new file in place by renaming, so that a reader sees the old contents or the new.
bool replaceFile(const std::string& path, std::string_view contents);

}  // namespace Dravo
