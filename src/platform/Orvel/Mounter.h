#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Orvel/EntityManager.h"

namespace Orvel {

#define ORVEL_MOUNT_STATUS_VALUES(VALUE) \
  VALUE(mountStatusSuccess, 0)           \
  VALUE(mountStatusFailure, 1)
KEL_ENUM(MountStatus, ORVEL_MOUNT_STATUS_VALUES);

constexpr MountStatus mountSuccess() { return mountStatusSuccess; }

#define ORVEL_MOUNTER_ATTRS(ATTR)       \
  ATTR(Function, 258, doMountsComplete) \
  ATTR(Function, 259, handleMountStatus)

/// The base of every entity that asks for mounts; see EntityManager::getMountGroup().
class Mounter : public Kel::Entity {
  KEL_ENTITY(Mounter, ORVEL_MOUNTER_ATTRS)

  /// Called from the event loop when a group has been closed and all its mounts have ended. After
  /// a success the entities hold their stored values. The mounter may let go of itself in here.
  virtual void doMountsComplete(MountStatus, const Kel::Ptr<EntityManager>&) {}
  /// Called just before doMountsComplete().
  virtual void handleMountStatus(MountStatus) {}
};

}  // namespace Orvel
