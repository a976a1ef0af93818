#pragma once

#include <functional>
#include <string>

#include "platform/Mem/CollectionDescriptor.h"
#include "platform/Mem/VersionAnchor.h"

namespace Mem {

/// What whoever mounts a shared-memory collection needs of it, whatever it holds.
class ControlBase {
 public:
  /// Hears true when the collection can be read, and false when it has been detached.
  using ReadyCallback = std::function<void(ControlBase*, bool ready)>;

  virtual ~ControlBase() = default;

  /// Throws VersionMismatchException if the value that the last lookup found has changed since.
  virtual void validateVersionAnchor() const = 0;
  /// Stands for that value, for a caller that keeps something derived from it.
  virtual CacheVersionAnchor getCacheVersionAnchor() const = 0;
  /// Whether the last lookup found the very value that `anchor` stands for.
  bool compareVersionAnchor(const CacheVersionAnchor& anchor) const {
    return getCacheVersionAnchor() == anchor;
  }

  /// Opens the collection as the descriptor says. Without a callback its owner hears of changes
  /// from now on; with one, only after advertiseCollectionReady().
  virtual void init(const CollectionDescriptor& descriptor, ReadyCallback readyCallback) = 0;
  virtual bool initialized() const = 0;
  /// Removes the collection's files. Only its writer may.
  virtual void cleanup() = 0;
  virtual std::string name() const = 0;
  virtual void advertiseCollectionReady() = 0;
};

}  // namespace Mem
