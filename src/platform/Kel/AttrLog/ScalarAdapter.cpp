/*
 * Carries attributes of one value between an entity and the peer. A local change leaves at once
 * through flowOut(), or it marks the attribute dirty and queues the owner, whose pass calls
 * flowOut() later. In the other direction deserialize() decodes a record, checks that its items
 * end there and stores the result through the setter. Long strings and references to new targets
 * need more than one step, so their flowOut() keeps its progress in unsent_ or introduction_ and
 * returns false when it has to be called again.
 */
#include "platform/Kel/AttrLog/ScalarAdapter.h"

#include "platform/Kel/AttrLog/Layout.h"
#include "runtime/Exception.h"

namespace Kel::NboAttrLog {

void ScalarAdapter::handleChange(const void*) {
  // Comes first, so that a value too long to send raises its error before anything is sent or
  // marked dirty.
  checkFits();
  if (owner_.maySendNow() && isSelfContained()) {
    flowOut();
  } else {
    dirty_ = true;
    owner_.defer();
  }
}

Value ScalarAdapter::current() const {
  Value value(*attr_.valueType);
  attr_.get(entity(), nullptr, value.raw());
  return value;
}

void ScalarAdapter::checkFits() const {
  if (attr_.valueType->primitive == Primitive::None) current().checkFits(attr_.name);
}

bool ScalarAdapter::flowOut() {
  // Cleared before the value is read: a change that arrives during the send marks it again and is
  // not lost.
  dirty_ = false;
  const Value value = current();
  // The peer keeps what it has.
  if (value.fits()) {
    demuxer().send(context(qualifier()), value);
  } else {
    reportTooLong(attr_.name);
  }
  return true;
}

void ScalarAdapter::deserialize(Record& record) {
  const Value value(*attr_.valueType, record.items);
  record.items.finish();
  store(value.raw());
}

void ScalarAdapter::store(const void* raw) {
  const FlowIn flowIn(*this);
  attr_.set(entity(), nullptr, raw);
}

void SyncRoundAdapter::handleChange(const void* key) {
  // The flag means that the owner is not queued, so there is no older place in the queue to give
  // up.
  if (owner_.flag(StreamAdapter::kFlowOutOnDemand)) return ScalarAdapter::handleChange(key);
  // The place that the flow-out has is ahead of the changes made since it was queued. A stalled
  // peer is spared the marker, of which there would be one for every round.
  if (demuxer().out().hasRoom()) sendTransactionMarker(AttrTransactionType::kAbort);
  dirty_ = true;
  owner_.restartFlowOut();
}

String StringAdapter::value() const {
  String text;
  attr_.get(entity(), nullptr, &text);
  return text;
}

void StringAdapter::checkFits() const {
  if (isTooLong()) {
    throwRangeException(Dravo::concat(attr_.name, " is longer than ", kMaxStringSize, " bytes"));
  }
}

bool StringAdapter::flowOut() {
  // A set unsent_ means that a string is on its way. Its remaining parts go out first, and a
  // change made meanwhile waits in dirty_ for another pass.
  if (!unsent_) {
    dirty_ = false;
    // Not for the peer to refuse: it keeps what it has.
    if (isTooLong()) {
      reportTooLong(attr_.name);
      return true;
    }
    unsent_ = value().begin();
  }
  // A string of 40 KiB leaves as two parts of 16 KiB marked kMoreFollows and a last record of 8
  // KiB. An empty string still sends that last record.
  while (unsent_->rest().size() > kStringPartSize) {
    demuxer().send(context(kPlain, kMoreFollows), unsent_->rest().substr(0, kStringPartSize));
    *unsent_ += kStringPartSize;
    // The iterator has already moved past the part just sent, so the next call goes on with the
    // following one.
    if (!demuxer().continueFlowOut()) return false;
  }
  demuxer().send(context(), unsent_->rest());
  unsent_.reset();
  return true;
}

void StringAdapter::deserialize(Record& record) {
  const std::string_view part = record.items.nextString();
  record.items.finish();
  // The limit applies to the sum of the parts, or a peer that never sends the last one could make
  // received_ grow without end.
  if (received_.size() + part.size() > kMaxStringSize) {
    ProtocolException::throwException("oversized string for ", attr_.name);
  }
  received_ += part;
  if (record.context.state == kMoreFollows) return;
  // Empties received_ before the setter runs, so the next string starts afresh even if the setter
  // throws.
  const String whole = std::exchange(received_, {});
  store(&whole);
}

void StringAdapter::handleTransaction(AttrTransactionType type) {
  if (type == AttrTransactionType::kAbort || type == AttrTransactionType::kEnd) received_ = {};
}

Ptr<Entity> ReferenceAdapter::value() const {
  Ptr<PtrInterface> object;
  attr_.get(entity(), nullptr, &object);
  return ifItTravels(object.get());
}

bool ReferenceAdapter::isSelfContained() const {
  const Ptr<Entity> target = value();
  return !target || demuxer().adapter(*target);
}

bool ReferenceAdapter::flowOut() {
  if (introduction_) {
    // Sends the target that was introduced, even if the attribute has changed since. That change
    // has set dirty_, which brings another pass.
    send(introduction_->adapter());
    introduction_.reset();
    return true;
  }
  dirty_ = false;
  const Ptr<Entity> target = value();
  if (!isSelfContained()) {
    introduction_.emplace(demuxer(), *target);
    return false;  // The target's flow-out is now ahead of this one.
  }
  send(target ? demuxer().adapter(*target) : nullptr);
  return true;
}

void ReferenceAdapter::send(Ptr<StreamAdapter> target) {
  demuxer().send(context(), target ? target->entityId() : EntityId::kNone);
  // The hold on the former target ends only after the record that replaces it is written.
  target_ = std::move(target);
}

void ReferenceAdapter::deserialize(Record& record) {
  const Ptr<StreamAdapter> target = demuxer().adapter(record.items.nextEntityId());
  record.items.finish();
  // The setter takes an untyped pointer, so the type has to be checked before store().
  if (target && !target->entity().fwkType()->isA(*attr_.valueType)) {
    ProtocolException::throwException(attr_.name, " takes a ", attr_.valueType->name, ", not a ",
                                      target->entity().fwkType()->name);
  }
  target_ = target;
  const Ptr<PtrInterface> object = target ? &target->entity() : nullptr;
  store(&object);
}

}  // namespace Kel::NboAttrLog
