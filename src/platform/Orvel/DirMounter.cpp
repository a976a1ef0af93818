/*
 * Requests one mount from the EntityManager's table and hands the mounted entity to a subclass.
 * start() leads to handleMountRequest(), and the table's callback goes through
 * handleExistingDirEntry() to handleComplete().
 */
#include "platform/Orvel/DirMounter.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Orvel/MountTable.h"

KEL_DEFINE_TYPE(Orvel::DirMounter);

namespace Orvel {

DirMounter::DirMounter(Kel::String rootPath, Kel::String path, Kel::String entityType,
                       Kel::String mountFlags, Kel::Ptr<EntityManager> entityManager,
                       Kel::Ptr<const Kel::Clock> clock)
    : rootPath_(std::move(rootPath)),
      path_(std::move(path)),
      entityType_(std::move(entityType)),
      mountFlags_(std::move(mountFlags)),
      entityManager_(std::move(entityManager)),
      clock_(std::move(clock)) {}

void DirMounter::start() {
  // The flag is set before the request is made, so a nested call to start() does nothing either.
  if (!std::exchange(started_, true)) handleMountRequest();
}

void DirMounter::handleMountRequest() {
  DRAVO_ASSERT(entityManager());
  // Root `r` and path `a/b` give `r/a/b`; without a root the path stays `a/b`, with no slash in
  // front.
  const Kel::String wholePath = rootPath().empty() ? path() : rootPath() + "/" + path();
  // Holds self_ only weakly, so a request that outlives the mounter finds it expired and calls
  // nothing.
  const auto complete = [self = std::weak_ptr(self_),
                         wholePath](const Kel::Ptr<Kel::Entity>& entity) {
    // This Ptr keeps the mounter alive through the handlers, in which it may let go of itself.
    const Kel::Ptr<DirMounter> mounter = self.expired() ? nullptr : *self.lock();
    if (entity && mounter && mounter->isReacting())
      mounter->handleExistingDirEntry(entity, wholePath);
  };
  entityManager()->table_->request({wholePath, entityType(), mountFlags()}, true, complete);
}

void DirMounter::handleExistingDirEntry(const Kel::Ptr<Kel::Entity>& entity, Kel::String) {
  handleComplete(entity);
}

}  // namespace Orvel
