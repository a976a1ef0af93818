// Watching a file that may not exist yet, in a directory that may not exist either.

#pragma once

#include <memory>
#include <string>

#include "base/DebugHandler.h"

namespace Mem {

class InotifyMgr {
 public:
  class Watcher : public Dravo::Debuggable {
   public:
    explicit Watcher(Dravo::Platform::DebugHandler& handler) : Debuggable(handler) {}
    virtual ~Watcher() = default;

    /// A watch calls this from the event loop with the file's name and the inotify mask. The call
    /// may destroy the watcher and any watch.
    virtual void notify(const std::string& eventName, U32 mask) = 0;
    virtual U32 remountTimeouts() const { return 0; }

    /// The calls of notify() so far.
    U32 eventCount() const { return eventCount_; }

   protected:
    /// Each notify() begins with this.
    void countEvent() { ++eventCount_; }

   private:
    U32 eventCount_ = 0;
  };

  /// The process's one inotify descriptor, and who listens to what on it.
  class Instance;
};

namespace WatchDescriptor {

/// Reports when the file at a path is put in place, rewritten or removed; stores through a mapping
/// raise no event. A path that ends in a slash stands for every file of that directory.
///
/// While the directory is missing, the watch rests on its nearest existing ancestor. When the
/// directory comes or goes, or the kernel has dropped events, the watcher gets one event with the
/// file's name and a mask of 0, since the file may have changed unseen.
class Reader : public Dravo::Debuggable {
 public:
  /// `path` is absolute.
  Reader(Dravo::Platform::DebugHandler& handler, const std::string& path,
         InotifyMgr::Watcher& watcher);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  /// Starts watching. False if the kernel has no watch to give; a missing directory is no failure.
  bool initialize() { return recomputePath(); }

  /// Moves the watch to the deepest directory of the path that exists now.
  bool recomputePath();

 private:
  friend class InotifyMgr::Instance;

  bool onDirectory() const { return watchedLength_ == directory_.size(); }

  std::string directory_;
  std::string file_;
  InotifyMgr::Watcher& watcher_;
  /// The kernel's number for the watched directory, or -1.
  int descriptor_ = -1;
  /// How much of `directory_` that is.
  std::size_t watchedLength_ = 0;
  std::shared_ptr<InotifyMgr::Instance> inotify_;
};

}  // namespace WatchDescriptor
}  // namespace Mem
