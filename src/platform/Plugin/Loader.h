// Plugins are shared objects in a folder. Each exports one function, which is called every time
// its folder is loaded, with the context of the loader that loads it:
//
//     extern "C" void vantrelPlugin(Context* context);
//
// A plugin is never unloaded: the objects and types it made may outlive any loader.

#pragma once

#include <string>
#include <utility>

namespace Plugin {
namespace Impl {

class LoaderImpl {
 public:
  /// Loads, in the order of their names, the files "<name>.so" of `directory` under `basePath` (by
  /// default the plugin path of the settings): all of them, or those in the comma-separated
  /// `pluginsToLoad`. A missing folder holds no plugins; a file that is none is reported on
  /// standard error and passed over.
  void loadPlugins(const std::string& loaderName, const std::string& directory,
                   const std::string& pluginsToLoad, const std::string& basePath,
                   const std::string& group);

 protected:
  ~LoaderImpl() = default;

 private:
  virtual void start(void* entryPoint) = 0;
};

}  // namespace Impl

template <class Context>
class Loader final : public Impl::LoaderImpl {
 public:
  explicit Loader(std::string name) : name_(std::move(name)) {}

  /// Null and empty between loads.
  Context* context() const { return context_; }
  const std::string& group() const { return group_; }

  void load(const std::string& directory, const std::string& group, Context* context,
            const std::string& pluginsToLoad, const std::string& basePath) {
    // The context is not counted, so it must not stay behind, even if a plugin throws.
    struct Restore {
      Loader& loader;
      Context* context;
      std::string group;
      ~Restore() {
        loader.context_ = context;
        loader.group_ = std::move(group);
      }
    } restore{*this, std::exchange(context_, context), std::exchange(group_, group)};
    loadPlugins(name_, directory, pluginsToLoad, basePath, group);
  }

 private:
  void start(void* entryPoint) override {
    reinterpret_cast<void (*)(Context*)>(entryPoint)(context_);
  }

  const std::string name_;
  Context* context_ = nullptr;
  std::string group_;
};

}  // namespace Plugin
