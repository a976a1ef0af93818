/*
 * Passes a reactor's activity switch and deletion mark down to the objects it owns. Both calls
 * return early when the state is already as asked, leaving the owned objects untouched.
 */
#include "platform/Kel/Reactor.h"

#include "platform/Kel/FwkActivity.h"
#include "platform/Kel/KelType.h"

namespace Kel {

Reactor::Reactor() : Reactor(nullptr) {}

Reactor::Reactor(const Ptr<FwkActivity>& activity) : activity_(activity) {
  // Named with its class to set only this object's flag, without walking owned objects during
  // construction.
  PtrInterface::hasNotificationActiveIs(true);
}

Reactor::~Reactor() = default;

void Reactor::hasNotificationActiveIs(bool active) {
  if (active == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(active);
  for (const Ptr<PtrInterface>& owned : ownedObjects(*this)) owned->hasNotificationActiveIs(active);
}

void Reactor::kelDoZombieReactors(bool zombie) {
  if (zombie == kelMarkedForDeletion()) return;
  for (const Ptr<PtrInterface>& owned : ownedObjects(*this)) {
    if (const Ptr<Reactor> child = dynamicCast<Reactor>(owned)) child->kelDoZombieReactors(zombie);
  }
  kelMarkedForDeletionIs(zombie);
}

}  // namespace Kel
