#pragma once

#include "platform/Kel/Notifiee.h"

namespace Kel {

/// A state machine driven by the changes of its inputs.
///
/// It hears them from the moment they are bound, inside its constructor too, and stays alive until
/// each handler has returned. It hears nothing while it is switched off or marked for deletion, or
/// once its last reference has gone.
class Reactor : public PtrInterface {
 public:
  using KelSelf = Reactor;

  Reactor();
  /// The handlers run on `activity`, and not inside the change.
  explicit Reactor(const Ptr<FwkActivity>& activity);
  ~Reactor() override;

  /// Also switches the objects that the reactor owns.
  void hasNotificationActiveIs(bool active) override;

  /// Marks the reactor, and those that it owns, for deletion or back.
  virtual void kelDoZombieReactors(bool zombie);

  const Ptr<FwkActivity>& kelFwkActivity() const { return activity_; }

  bool isReacting() const {
    return hasNotificationActive() && !kelMarkedForDeletion() && !kelDisposing();
  }

 private:
  Ptr<FwkActivity> activity_;
};

/// When binding an input runs its handlers, so that they see the new object's state.
enum class Replay { Never, OnRebind, Always };

/// The notifiee, inside a reactor R, through which it watches one input.
template <class R, class Input>
class Watcher : public Input::NotifieeConst {
  using Base = typename Input::NotifieeConst;

 public:
  explicit Watcher(R* reactor) : reactor_(*reactor) { this->isRegisteredNotifieeIs(true); }

  Input* watched() const { return const_cast<Input*>(static_cast<const Input*>(this->notifier())); }

  void watchedIs(const Ptr<Input>& input) {
    if (input == watched()) return;
    const Ptr<const Reactor> alive = &reactor_;
    const Replay occasion = watched() ? Replay::OnRebind : Replay::Always;
    this->kelFwkActivityIs(reactor_.kelFwkActivity());
    this->notifierIs(input);
    if (input && replay() >= occasion) this->kelReplay(Input::_kelType);
  }

  /// Returns what was watched.
  Ptr<Input> watchedDel() {
    Ptr<Input> input = watched();
    this->notifierIs(nullptr);
    return input;
  }

  bool isListening() const final { return reactor_.isReacting() && Base::isListening(); }

 protected:
  R& reactor() const { return reactor_; }
  virtual Replay replay() const { return Replay::OnRebind; }

  void kelDispatch(const Change& change) final {
    const Ptr<const Reactor> alive = &reactor_;
    Base::kelDispatch(change);
  }

 private:
  R& reactor_;
};

}  // namespace Kel
