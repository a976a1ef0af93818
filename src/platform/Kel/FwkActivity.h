#pragma once

#include <vector>

#include "platform/Kel/Kit.h"

namespace Kel {

class GenericIf;

/// Where the notifications of some notifiees wait, to be delivered outside the code that made the
/// change. The event loop's activities derive from it.
class FwkActivity : public Entity {
  KEL_ENTITY(FwkActivity, KEL_NO_ATTRS)

  explicit FwkActivity(Name name);
  ~FwkActivity() override;

 protected:
  /// Something is waiting: deliverPending() is to be called soon, but not from here.
  virtual void onPending() = 0;

  /// Delivers, oldest first, what was waiting at the call. For anything that a handler adds, or
  /// leaves undelivered by throwing, onPending() is called again.
  void deliverPending();

 private:
  friend class PtrInterface::NotifieeConst;

  struct Pending {
    PtrInterface::NotifieeConst* notifiee;  // Withdraws its entries before it goes.
    AttributeId id;
    Ptr<const GenericIf> key;
    U64 serial;
  };

  /// A change that is waiting already is not queued again.
  void defer(PtrInterface::NotifieeConst& notifiee, const Change& change);
  void withdraw(const PtrInterface::NotifieeConst& notifiee);

  std::vector<Pending> pending_;
  U64 nextSerial_ = 0;
};

}  // namespace Kel
