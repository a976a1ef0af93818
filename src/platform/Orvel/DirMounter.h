#pragma once

#include <memory>

#include "platform/Kel/Clock.h"
#include "platform/Orvel/EntityManager.h"

namespace Orvel {

#define ORVEL_DIR_MOUNTER_ATTRS(ATTR)                                   \
  ATTR(Arg, 130, Kel::String, rootPath, RootPath)                       \
  ATTR(Arg, 131, Kel::String, path, Path)                               \
  ATTR(Arg, 132, Kel::String, entityType, EntityType)                   \
  ATTR(Arg, 133, Kel::String, mountFlags, MountFlags)                   \
  ATTR(Arg, 134, Kel::Ptr<EntityManager>, entityManager, EntityManager) \
  ATTR(Custom, 135, Kel::Ptr<const Kel::Clock>, clock, Clock)

/// Mounts the entity at `path` below `rootPath` as soon as there is one. `mountFlags` is a mount
/// mode. A mount that fails is reported on standard error and never completes.
class DirMounter : public Kel::Reactor {
  KEL_REACTOR(DirMounter, ORVEL_DIR_MOUNTER_ATTRS)
  KEL_CONSTRUCTOR(rootPath, path, entityType, mountFlags, entityManager, clock)

  DirMounter(Kel::String rootPath, Kel::String path, Kel::String entityType, Kel::String mountFlags,
             Kel::Ptr<EntityManager> entityManager, Kel::Ptr<const Kel::Clock> clock);

  /// Only the first call does anything.
  void start();

  /// Asks for the mount.
  virtual void handleMountRequest();
  /// Called from the event loop, unless the mounter is switched off by then. The entity holds its
  /// stored values. The mounter may let go of itself in here.
  virtual void handleComplete(const Kel::Ptr<Kel::Entity>&) {}
  /// The entity at the whole path has been mounted: calls handleComplete().
  virtual void handleExistingDirEntry(const Kel::Ptr<Kel::Entity>& entity, Kel::String wholePath);

  virtual Kel::Ptr<const Kel::Clock> clockDel() { return std::exchange(clock_, nullptr); }
  virtual void clockIs(const Kel::Ptr<const Kel::Clock>& clock) { clock_ = clock; }

 private:
  bool started_ = false;
  /// What an open request knows the mounter by, without keeping it alive.
  const std::shared_ptr<DirMounter*> self_ = std::make_shared<DirMounter*>(this);
};

}  // namespace Orvel
