// Notification: how a changed attribute reaches those who watch it.
//
// 1. A notification is delivered inside the call that made the change, after the value is stored,
//    to the notifiees in the order of their registration. A handler's exception ends the visit and
//    reaches that caller.
// 2. A handler may change the notifier again, and may add, remove or destroy any notifiee, itself
//    included. One that is removed hears no more; one that is added hears only later changes.
// 3. A notifiee holds its notifier counted, unless it asks for a weak reference. A notifier never
//    holds its notifiees, so they may live on the stack or inside another object.

#pragma once

#include "base/Types.h"
#include "runtime/PtrInterface.h"

namespace Kel {

class FwkActivity;
class Notifier;

/// Identifies an attribute within its type's hierarchy.
using AttributeId = U32;

struct Change {
  AttributeId id;
  /// For a collection, the key in its raw form (Kit/Raw.h); null when no single key is meant.
  const void* key = nullptr;
  /// Nothing has changed, but the notifiee has a new notifier and is to look at the attribute.
  bool replay = false;
};

/// The base of every notifiee. A type's own `NotifieeConst` adds one handler for each attribute.
class PtrInterface::NotifieeConst : public PtrInterface {
 public:
  /// The flag word of a notifiee that is a stream adapter.
  struct Kel_BitSet {
    static constexpr U32 kIsActive = 0x10;

    static constexpr Kel_BitSet notificationBitMask() { return {0xfa8fffff}; }
    constexpr void isActiveIs(bool active) { word = active ? word | kIsActive : word & ~kIsActive; }

    U32 word = 0;
  };

  NotifieeConst();
  ~NotifieeConst() override;

  const Notifier* notifier() const { return notifier_; }
  /// An object of another type than the watched one counts as null. Runs no handler.
  void notifierIs(const Ptr<const PtrInterface>& object);

  bool isRegisteredNotifiee() const { return registered_; }
  void isRegisteredNotifieeIs(bool registered);

  /// To be set while there is no notifier. A weak notifiee is unbound when its notifier ends.
  void weakReferenceIs(bool weak);

  /// With an activity, handlers run when it does, and no longer inside the change.
  const Ptr<FwkActivity>& kelFwkActivity() const { return activity_; }
  void kelFwkActivityIs(const Ptr<FwkActivity>& activity);

  /// Tells this one notifiee of a change, as a visit of its notifier would.
  void kelDeliver(const Change& change);

  /// Whether changes are delivered now. Those that are not are lost.
  virtual bool isListening() const;

 protected:
  /// Receives every change. The class of each watched type routes its ids to their handlers.
  virtual void kelDispatch(const Change&) {}

  /// `object` if it is of the watched type.
  virtual const Notifier* kelWatchable(const PtrInterface* object) const;

  /// notifier() has changed.
  virtual void onNotifier() {}

  /// The last reference to a weakly held notifier has gone. The removal of its members is still to
  /// be notified. Must not throw.
  virtual void onZeroReferences() {}

  /// Runs the handler of each attribute of `type`, and for a collection its `kelImmediate` form.
  void kelReplay(const KelType& type);

 private:
  friend class FwkActivity;
  friend class Notifier;
  friend class NotifieeList;

  /// A weak notifiee is listed even when it is not registered, or it could not be unbound.
  bool isListed() const { return notifier_ && (registered_ || weak_); }
  void bind(const Notifier* notifier);

  const Notifier* notifier_ = nullptr;  // Holds a reference unless weak_.
  NotifieeConst* previous_ = nullptr;
  NotifieeConst* next_ = nullptr;
  Ptr<FwkActivity> activity_;
  bool registered_ = false;
  bool weak_ = false;
};

/// A notifier's notifiees, linked through themselves.
class NotifieeList {
 public:
  using Member = PtrInterface::NotifieeConst;

  NotifieeList() = default;
  NotifieeList(const NotifieeList&) = delete;
  NotifieeList& operator=(const NotifieeList&) = delete;

  bool empty() const { return first_ == nullptr; }

  void newMember(Member& member);
  void deleteMember(Member& member);
  /// Leaves every member without a notifier.
  void deleteAll();

  /// Calls `action` for each present member that is still there at its turn.
  void doVisit(void (*action)(Member&, const Change&), const Change& change);

 private:
  struct Visit;

  Member* first_ = nullptr;
  Member* last_ = nullptr;
  Visit* visit_ = nullptr;  // The innermost of the visits under way.
};

/// A counted object that can be watched.
class Notifier : public PtrInterface {
 public:
  using KelSelf = Notifier;

  ~Notifier() override;

  NotifieeList* notifieeList() const final { return &notifiees_; }
  void zeroReferencesIs(bool zero) override;

  bool hasNotifiees() const { return !notifiees_.empty(); }

  /// The object stays alive until the last handler has returned.
  void kelNotify(AttributeId id, const void* key = nullptr) const;

 protected:
  Notifier() = default;

 private:
  mutable NotifieeList notifiees_;
};

}  // namespace Kel
