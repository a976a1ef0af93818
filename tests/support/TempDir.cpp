/*
 * Makes a uniquely named folder and later removes it.
 */
#include "support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/Exception.h"

TempDir::TempDir()
    : path_(std::filesystem::temp_directory_path() / "vantrel-XXXXXX"), creator_(::getpid()) {
  if (!::mkdtemp(path_.data())) Dravo::SystemException::throwException("cannot create ", path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A fork that destroys its copy must leave the parent's folder in place.
  if (::getpid() == creator_) std::filesystem::remove_all(path_, ignored);
}
