#include "platform/Plugin/Loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "base/Settings.h"
#include "base/Text.h"

namespace Plugin::Impl {
namespace {

namespace fs = std::filesystem;

bool isWanted(const std::string& name, std::string_view wanted) {
  if (wanted.empty()) return true;
  while (!wanted.empty()) {
    if (Dravo::takeItem(wanted, ",") == name) return true;
  }
  return false;
}

std::set<fs::path> pluginFiles(const fs::path& folder, std::string_view wanted) {
  std::set<fs::path> files;
  std::error_code missing;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, missing)) {
    const fs::path& file = entry.path();
    if (file.extension() == ".so" && isWanted(file.stem(), wanted)) files.insert(file);
  }
  return files;
}

}  // namespace

void LoaderImpl::loadPlugins(const std::string& loaderName, const std::string& directory,
                             const std::string& pluginsToLoad, const std::string& basePath,
                             const std::string& group) {
  const std::string base = basePath.empty() ? Dravo::Settings::pluginPath() : basePath;
  for (const fs::path& file : pluginFiles(base + "/" + directory, pluginsToLoad)) {
    void* const library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (void* const entryPoint = library ? ::dlsym(library, "vantrelPlugin") : nullptr) {
      start(entryPoint);
    } else {
      std::fprintf(stderr, "%s: skipping a plugin of the group %s: %s\n", loaderName.c_str(),
                   group.c_str(), ::dlerror());
    }
  }
}

}  // namespace Plugin::Impl
