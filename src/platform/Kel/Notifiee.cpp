/*
 * Carries a change from a notifier to its notifiees, through an intrusive list that may be altered
 * while it is being walked. kelNotify visits the list and kelDeliver drops the change, dispatches
 * it at once or hands it to the notifiee's activity. All rebinding goes through bind, which keeps
 * list membership, deferred changes and the reference count in step with notifier_.
 */
#include "platform/Kel/Notifiee.h"

#include <utility>

#include "base/Assert.h"
#include "platform/Kel/FwkActivity.h"
#include "platform/Kel/KelType.h"

// The compiler does not see that a Visit takes its address out of the list again.
#if __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

namespace Kel {

// Switched on from the start, so that it hears what its owner's constructor causes.
PtrInterface::NotifieeConst::NotifieeConst() { PtrInterface::hasNotificationActiveIs(true); }

// The object must leave the list and its activity before its memory goes, since both refer to it
// by address.
PtrInterface::NotifieeConst::~NotifieeConst() { bind(nullptr); }

void PtrInterface::NotifieeConst::notifierIs(const Ptr<const PtrInterface>& object) {
  const Notifier* const notifier = kelWatchable(object.get());
  if (notifier == notifier_) return;
  // The old notifier may own this notifiee, so it goes last.
  const Ptr<const Notifier> old = weak_ ? nullptr : notifier_;
  bind(notifier);
  onNotifier();
}

// Deferred changes belong to the old notifier, so they are withdrawn first. isListed() looks at
// notifier_, so the first call asks about the old list and the second about the new one.
void PtrInterface::NotifieeConst::bind(const Notifier* notifier) {
  if (activity_) activity_->withdraw(*this);
  if (isListed()) notifier_->notifieeList()->deleteMember(*this);
  const Notifier* const old = std::exchange(notifier_, notifier);
  if (isListed()) notifier_->notifieeList()->newMember(*this);
  if (weak_) return;
  if (notifier) notifier->referencesInc();
  if (old) old->referencesDec();
}

// A weak notifiee stays linked when it is unregistered; isListening() is what silences it then.
void PtrInterface::NotifieeConst::isRegisteredNotifieeIs(bool registered) {
  const bool wasListed = isListed();
  registered_ = registered;
  if (isListed() && !wasListed) notifier_->notifieeList()->newMember(*this);
  if (!isListed() && wasListed) notifier_->notifieeList()->deleteMember(*this);
}

void PtrInterface::NotifieeConst::weakReferenceIs(bool weak) {
  // weak_ decides whether bind counts a reference, so switching it while bound would leave the
  // count unbalanced.
  DRAVO_ASSERT(!notifier_);
  weak_ = weak;
}

void PtrInterface::NotifieeConst::kelFwkActivityIs(const Ptr<FwkActivity>& activity) {
  if (activity_ && activity_ != activity) activity_->withdraw(*this);
  activity_ = activity;
}

bool PtrInterface::NotifieeConst::isListening() const {
  return notifier_ && registered_ && hasNotificationActive() && !kelMarkedForDeletion() &&
         !kelDisposing();
}

void PtrInterface::NotifieeConst::kelDeliver(const Change& change) {
  if (!isListening()) return;
  if (activity_) {
    activity_->defer(*this, change);
  } else {
    kelDispatch(change);
  }
}

const Notifier* PtrInterface::NotifieeConst::kelWatchable(const PtrInterface* object) const {
  return dynamic_cast<const Notifier*>(object);
}

void PtrInterface::NotifieeConst::kelReplay(const KelType& type) {
  // A handler may rebind this notifiee. The local reference keeps the first notifier alive for the
  // comparison, which then ends the replay.
  const Ptr<const Notifier> notifier = notifier_;
  for (const KelAttr* attr : type.attributes()) {
    if (notifier != notifier_ || !isListening()) return;
    if (attr->hasHandler()) kelDispatch({.id = attr->id, .replay = true});
  }
}

/// The members from `next` to `last` are still to be visited; none when `next` is null.
struct NotifieeList::Visit {
  explicit Visit(NotifieeList& visited)
      : list(visited), next(list.first_), last(list.last_), outer(list.visit_) {
    list.visit_ = this;
  }
  ~Visit() { list.visit_ = outer; }

  void advance() { next = next == last ? nullptr : next->next_; }

  NotifieeList& list;
  Member* next;
  Member* last;
  Visit* const outer;
};

void NotifieeList::newMember(Member& member) {
  member.previous_ = last_;
  member.next_ = nullptr;
  (last_ ? last_->next_ : first_) = &member;
  last_ = &member;
}

void NotifieeList::deleteMember(Member& member) {
  // Every visit under way, nested ones included, must forget the member. The visit advances before
  // `last` moves back: with next and last both at B, advance() ends the visit, whereas moving
  // `last` to A first would let it run on into members added later.
  for (Visit* visit = visit_; visit; visit = visit->outer) {
    if (visit->next == &member) visit->advance();
    if (visit->last == &member) visit->last = member.previous_;
  }
  (member.previous_ ? member.previous_->next_ : first_) = member.next_;
  (member.next_ ? member.next_->previous_ : last_) = member.previous_;
}

// Each bind(nullptr) unlinks the present head, which is what ends the loop.
void NotifieeList::deleteAll() {
  while (first_) first_->bind(nullptr);
}

void NotifieeList::doVisit(void (*action)(Member&, const Change&), const Change& change) {
  Visit visit(*this);
  while (Member* const member = visit.next) {
    // Step on before the call, because the action may destroy the member. `last` was fixed at the
    // start, so members appended by a handler are not reached.
    visit.advance();
    action(*member, change);
  }
}

Notifier::~Notifier() { notifiees_.deleteAll(); }

void Notifier::zeroReferencesIs(bool zero) {
  if (!zero) return;
  notifiees_.doVisit([](NotifieeConst& member, const Change&) { member.onZeroReferences(); }, {});
}

void Notifier::kelNotify(AttributeId id, const void* key) const {
  // A handler may drop the last outside reference, and the list being walked is part of this
  // object.
  const Ptr<const Notifier> alive = this;
  notifiees_.doVisit([](NotifieeConst& member, const Change& change) { member.kelDeliver(change); },
                     {id, key});
}

}  // namespace Kel
