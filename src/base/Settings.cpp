#include "base/Settings.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "base/Exception.h"

namespace Dravo::Settings {
namespace {

std::string_view variable(const char* name, std::string_view fallback = {}) {
  const char* const value = std::getenv(name);
  return value && *value ? value : fallback;
}

// A relative path would change its meaning with the working directory, which a daemon leaves.
std::string absolutePath(const char* name) {
  std::string_view path = variable(name);
  if (!path.empty() && path.front() != '/') {
    InvalidArgumentException::throwException(name, " is not an absolute path: ", path);
  }
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string libraryFolder() {
  Dl_info library;
  char path[PATH_MAX];
  if (!::dladdr(reinterpret_cast<void*>(&libraryFolder), &library) ||
      !::realpath(library.dli_fname, path)) {
    InvalidArgumentException::throwException("cannot find the library: set VANTREL_PLUGIN_PATH");
  }
  const std::string_view file = path;
  return std::string(file.substr(0, file.rfind('/')));
}

}  // namespace

std::string runDir() {
  const std::string path = absolutePath("VANTREL_RUN_DIR");
  return path.empty() ? concat("/dev/shm/vantrel-", ::geteuid()) : path;
}

U32 cellId() {
  const std::string_view text = variable("VANTREL_CELL_ID", "1");
  U64 id = 0;
  if (!parseDecimal(text, UINT32_MAX, id) || id == 0) {
    InvalidArgumentException::throwException("VANTREL_CELL_ID is not a positive number: ", text);
  }
  return static_cast<U32>(id);
}

std::string cellType() { return std::string(variable("VANTREL_CELL_TYPE", "fixed")); }

bool toggleIsOn(std::string_view name) {
  for (std::string_view rest = variable("VANTREL_TOGGLES"); !rest.empty();) {
    if (takeItem(rest, ", ") == name) return true;
  }
  return false;
}

std::string pluginPath() {
  const std::string path = absolutePath("VANTREL_PLUGIN_PATH");
  return path.empty() ? libraryFolder() + "/vantrel" : path;
}

std::string trace() { return std::string(variable("TRACE")); }

}  // namespace Dravo::Settings
