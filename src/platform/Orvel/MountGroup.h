#pragma once

#include "runtime/PtrInterface.h"
#include "runtime/String.h"

namespace Orvel {

class EntityManager;
class Mounter;

/// Has no effect: a mount always covers the whole entity.
struct MountFilter {
  explicit MountFilter(bool = false) {}
};

/// The letters of `mode` are r (read), w (write too) and c (create the entity, and its parents, if
/// absent). Others are accepted and mean nothing. A mount of a directory covers all that is in it;
/// an entity that any mount lets this process write is writable.
struct Mount {
  Mount(Kel::String mountPath, Kel::String entityType, Kel::String mountMode,
        MountFilter = MountFilter())
      : path(std::move(mountPath)), typeName(std::move(entityType)), mode(std::move(mountMode)) {}

  Kel::String path;
  Kel::String typeName;
  Kel::String mode;
};

/// Mounts whose completion is reported together. A closed group keeps its mounter alive until then.
class MountGroup : public Kel::PtrInterface {
 public:
  MountGroup(EntityManager& manager, Kel::Ptr<Mounter> mounter);
  ~MountGroup() override;

  void doMount(const Mount& mount);
  /// Ends the request. Never blocks and never calls the mounter; the arguments have no effect.
  void doClose(bool = false, const Kel::String& = {}, double = 0);

 private:
  friend class EntityManager;

  void checkOpen() const;
  void completeIfDone();

  EntityManager* manager_;  // Null once the group is complete, or the manager has gone.
  Kel::Ptr<Mounter> mounter_;
  U32 outstanding_ = 0;
  bool closed_ = false;
  bool failed_ = false;
};

}  // namespace Orvel
