#include "platform/Mem/FileWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "base/FileDescriptor.h"
#include "base/Immortal.h"
#include "base/Scheduler.h"

namespace Mem {

using WatchDescriptor::Reader;

namespace {

constexpr U32 kFileEvents = IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_DELETE;
constexpr U32 kDirectoryGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
// The kernel has one mask for each directory, so all watches ask for the same.
constexpr U32 kWatchMask =
    kFileEvents | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

bool isDirectory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// Lives while any watch does. Events are first sorted into `pending_` without calling anybody, and
// then delivered one by one, so that a watcher may create and destroy watches as it likes.
class InotifyMgr::Instance final : public std::enable_shared_from_this<Instance>,
                                   private Dravo::Platform::FdEventHandler,
                                   private Dravo::Platform::CallbackHandler {
 public:
  // Null, with errno set, if the kernel has no inotify instance left.
  static std::shared_ptr<Instance> get() {
    auto& current = Dravo::immortal<std::weak_ptr<Instance>>();
    std::shared_ptr<Instance> instance = current.lock();
    // A forked child that used its parent's descriptor would take the parent's events.
    if (instance && instance->creator_ == ::getpid()) return instance;
    Dravo::FileDescriptor inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify) return nullptr;
    current = instance = std::make_shared<Instance>(std::move(inotify));
    return instance;
  }

  explicit Instance(Dravo::FileDescriptor inotify)
      : inotify_(std::move(inotify)),
        readable_(Dravo::Platform::watchFd(inotify_.get(), *this)),
        delivery_(Dravo::Platform::getCallbackControl(*this)) {}

  // Moves the watch to the first `length` characters of its directory.
  bool place(Reader& watch, std::size_t length) {
    const std::string path = watch.directory_.substr(0, std::max<std::size_t>(length, 1));
    const int descriptor = ::inotify_add_watch(inotify_.get(), path.c_str(), kWatchMask);
    if (descriptor < 0) return false;
    if (descriptor != watch.descriptor_) {
      lift(watch);
      watches_.emplace(descriptor, &watch);
      watch.descriptor_ = descriptor;
    }
    watch.watchedLength_ = length;
    return true;
  }

  void forget(Reader& watch) {
    lift(watch);
    std::erase_if(pending_, [&](const Event& event) { return event.watch == &watch; });
  }

 private:
  struct Event {
    Reader* watch;
    std::string name;
    U32 mask;
  };

  void lift(Reader& watch) {
    const int descriptor = std::exchange(watch.descriptor_, -1);
    const auto [first, last] = watches_.equal_range(descriptor);
    if (first == last) return;
    watches_.erase(std::find_if(first, last, [&](auto& entry) { return entry.second == &watch; }));
    if (!watches_.contains(descriptor) && creator_ == ::getpid()) {
      ::inotify_rm_watch(inotify_.get(), descriptor);
    }
  }

  void readFdEvent(int fd) override {
    alignas(inotify_event) char buffer[4096];
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    for (ssize_t at = 0; at < length;) {
      const auto& event = *reinterpret_cast<const inotify_event*>(buffer + at);
      for (Reader* watch : concernedBy(event)) sort(*watch, event);
      at += sizeof event + event.len;
    }
    callback();
  }

  std::vector<Reader*> concernedBy(const inotify_event& event) const {
    auto [first, last] = event.mask & IN_Q_OVERFLOW ? std::pair(watches_.begin(), watches_.end())
                                                    : watches_.equal_range(event.wd);
    std::vector<Reader*> concerned;
    for (; first != last; ++first) concerned.push_back(first->second);
    return concerned;
  }

  void sort(Reader& watch, const inotify_event& event) {
    const bool wasOnDirectory = watch.onDirectory();
    if (event.mask & (kDirectoryGone | IN_Q_OVERFLOW) ||
        (!wasOnDirectory && event.mask & (IN_CREATE | IN_MOVED_TO))) {
      watch.recomputePath();
      if (wasOnDirectory || watch.onDirectory()) pending_.push_back({&watch, watch.file_, 0});
    } else if (wasOnDirectory && event.mask & kFileEvents &&
               (watch.file_.empty() || watch.file_ == event.name)) {
      pending_.push_back({&watch, event.name, event.mask});
    }
  }

  void callback() override {
    const std::shared_ptr<Instance> keepAlive = shared_from_this();
    // Should a watcher throw, the others still get their events.
    delivery_->schedule();
    while (!pending_.empty()) {
      const Event event = std::move(pending_.front());
      pending_.pop_front();
      event.watch->watcher_.notify(event.name, event.mask);
    }
    delivery_->cancel();
  }

  const pid_t creator_ = ::getpid();
  Dravo::FileDescriptor inotify_;
  Dravo::Platform::FdWatch readable_;
  std::shared_ptr<Dravo::Platform::CallbackControl> delivery_;
  std::multimap<int, Reader*> watches_;
  std::deque<Event> pending_;
};

Reader::Reader(Dravo::Platform::DebugHandler& handler, const std::string& path,
               InotifyMgr::Watcher& watcher)
    : Debuggable(handler),
      directory_(path.substr(0, path.rfind('/'))),
      file_(path.substr(path.rfind('/') + 1)),
      watcher_(watcher) {}

Reader::~Reader() {
  if (inotify_) inotify_->forget(*this);
}

bool Reader::recomputePath() {
  if (!inotify_) inotify_ = InotifyMgr::Instance::get();
  std::size_t length = directory_.size();
  while (inotify_) {
    if (inotify_->place(*this, length)) {
      if (onDirectory()) return true;
      // The next directory down may have come just before its parent was watched.
      length = std::min(directory_.find('/', length + 1), directory_.size());
      if (!isDirectory(directory_.substr(0, length))) return true;
    } else if (length > 0 && (errno == ENOENT || errno == ENOTDIR)) {
      length = directory_.rfind('/', length - 1);
    } else {
      break;
    }
  }
  DRAVO_TRACE(debugHandler(), 0, "WatchDescriptor::Reader cannot watch ", directory_, ": ",
              std::strerror(errno));
  return false;
}

}  // namespace Mem
