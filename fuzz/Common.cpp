/*
 * Sets up one temporary run directory per process and aborts the process when a check fails.
 */
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/Target.h"

namespace Fuzz {

void useFreshRunDir() {
  static std::string path;
  if (!path.empty()) return;
  path = std::filesystem::temp_directory_path() / "vantrel-fuzz-XXXXXX";
  // mkdtemp fills in the X's in place, so path then holds the real name.
  check(::mkdtemp(path.data()) != nullptr, "cannot create a run directory");
  ::setenv("VANTREL_RUN_DIR", path.c_str(), 1);
  // Registered after path is constructed, so it runs before path is destroyed.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  });
}

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace Fuzz
