#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

/// A new private folder, removed with all it holds when the process that made it lets go.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + '/' + std::string(name); }

 private:
  std::string path_;
  pid_t creator_;
};
