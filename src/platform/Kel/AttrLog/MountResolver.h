#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Kel/Dir.h"

namespace Kel::NboAttrLog {

struct MountRequest {
  enum Option : U8 {
    kWrite = 1,
    kCreate = 2,  // An absent entity is created, with its parents.
    kWait = 4,    // An absent entity is waited for.
  };

  U32 id;
  String path;
  String typeName;
  U8 options;
};

inline constexpr std::size_t kMaxPathSize = 4096;

/// The names between the slashes of a path, without the empty ones.
std::vector<Name> splitPath(std::string_view path);

/// What `names` lead to from `start` through directories, or null.
Ptr<Entity> entityAt(Ptr<Entity> start, std::span<const Name> names);

/// Finds, creates or waits for the entities that mounts name, in a tree of this process.
class MountResolver {
 public:
  /// Each request ends in one of the last two calls, perhaps after the first.
  class Listener {
   public:
    virtual void handleMountWaiting(const MountRequest& request) = 0;
    virtual void handleMounted(const MountRequest& request, Entity& entity) = 0;
    virtual void handleMountFailed(const MountRequest& request, const std::string& reason) = 0;

   protected:
    ~Listener() = default;
  };

  MountResolver(Ptr<Dir> root, Listener& listener);
  ~MountResolver();

  /// Answers before it returns.
  void resolve(const MountRequest& request);

  std::size_t waitingCount() const { return waiting_.size(); }

 private:
  class Step;

  void resolve(const MountRequest& request, bool isRetry);
  void create(const MountRequest& request, Ptr<Dir> dir, std::span<const Name> names);

  const Ptr<Dir> root_;
  Listener& listener_;
  /// For each waiting request, a watch on every directory that its path has so far.
  std::map<U32, std::vector<std::unique_ptr<Step>>> waiting_;
};

}  // namespace Kel::NboAttrLog
