#include "platform/Orvel/MountGroup.h"

#include "base/Assert.h"
#include "platform/Orvel/MountTable.h"
#include "platform/Orvel/Mounter.h"

namespace Orvel {

MountGroup::MountGroup(EntityManager& manager, Kel::Ptr<Mounter> mounter)
    : manager_(&manager), mounter_(std::move(mounter)) {}

MountGroup::~MountGroup() = default;

void MountGroup::checkOpen() const {
  DRAVO_ASSERT(manager_ && !closed_, "the mount group is closed");
}

void MountGroup::doMount(const Mount& mount) {
  checkOpen();
  ++outstanding_;
  manager_->table_->request(mount, false, [this](const Kel::Ptr<Kel::Entity>& entity) {
    --outstanding_;
    failed_ |= !entity;
    completeIfDone();
  });
}

void MountGroup::doClose(bool, const Kel::String&, double) {
  checkOpen();
  closed_ = true;
  manager_->table_->post([group = Kel::Ptr<MountGroup>(this)] { group->completeIfDone(); });
}

void MountGroup::completeIfDone() {
  if (!manager_ || !closed_ || outstanding_ != 0) return;
  const Kel::Ptr<MountGroup> alive = this;
  const Kel::Ptr<EntityManager> manager = std::exchange(manager_, nullptr);
  const Kel::Ptr<Mounter> mounter = std::move(mounter_);
  std::erase(manager->groups_, alive);

  const MountStatus status = failed_ ? mountStatusFailure : mountStatusSuccess;
  mounter->handleMountStatus(status);
  mounter->doMountsComplete(status, manager);
}

}  // namespace Orvel
