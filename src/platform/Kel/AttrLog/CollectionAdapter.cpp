/*
 * Turns changes of a keyed collection into records, and applies the peer's records to it. A local
 * change is written at once if the owner may send; otherwise its key waits in dirtyKeys_ for
 * flowOut(), which finishes an owed copy before it serves waiting keys. Records are built from
 * what the collection holds when they are written, so a waiting key carries its latest state.
 * Inbound changes are made inside a KeyFlowIn, so that absorbsEcho() can tell their notification
 * from a local change.
 */
#include "platform/Kel/AttrLog/CollectionAdapter.h"

#include <vector>

#include "platform/Kel/AttrLog/Figures.h"

namespace Kel::NboAttrLog {

void CollectionAdapter::Slot::memberIs(Ptr<StreamAdapter> member) {
  // The old member is released before the new one is marked, so setting the same adapter again
  // leaves it marked.
  if (member_) member_->isMemberIs(false);
  if (member) member->isMemberIs(true);
  member_ = std::move(member);
}

CollectionAdapter::Slot& CollectionAdapter::confirm(const Key& key) {
  Slot& slot = slots_[key.encoded];
  slot.confirmed = true;
  return slot;
}

const CollectionAdapter::Slot* CollectionAdapter::findSlot(const Key& key) const {
  const auto found = slots_.find(key.encoded);
  return found == slots_.end() ? nullptr : &found->second;
}

CollectionAdapter::Key CollectionAdapter::decode(std::string_view encoded) const {
  In in(encoded);
  return Key(Value(*attr_.keyType, in));
}

void CollectionAdapter::makeMembersWritable() {
  for (const auto& entry : slots_) {
    if (entry.second.member()) entry.second.member()->makeWritable();
  }
}

bool CollectionAdapter::absorbsEcho(const void* key) {
  // inboundKey_ may dangle outside a flow-in, so the flag is tested first. A handler's change to
  // another key fails the comparison and is sent as usual.
  if (!echoExpected() || !attr_.keyType->valueOps->equal(key, inboundKey_->raw())) return false;
  handleEcho(*inboundKey_);
  return AttrAdapter::absorbsEcho(key);
}

void CollectionAdapter::handleChange(const void* rawKey) {
  const Key key(Value(*attr_.keyType, rawKey));
  if (!fits(key)) return refuseUnfit(key);
  if (owner_.maySendNow()) return sendEntry(key);
  // With 1024 keys waiting, another is still queued. With 1025, a key that has no slot and is
  // absent is dropped, since the peer has nothing to delete.
  if (dirtyKeys_.size() > kMaxFleetingKeys && !findSlot(key) && !holds(key)) {
    return dirtyKeys_.erase(key.encoded);
  }
  dirtyKeys_.insert(key.encoded);
  owner_.defer();
}

void CollectionAdapter::refuseUnfit(const Key& key) const {
  // The peer cannot have been told of such a key, so its deletion is no news to it.
  if (!holds(key)) return;
  throwTooLong(Dravo::concat(key.value.fits() ? "a value of " : "a key of ", attr_.name));
}

void CollectionAdapter::serializeOrDelete(const Key& key) {
  if (!fits(key)) return reportTooLong(Dravo::concat("an entry of ", attr_.name));
  sendEntry(key);
}

void CollectionAdapter::sendEntry(const Key& key) {
  if (holds(key)) {
    serialize(key);
  } else {
    sendDeletion(key);
  }
}

void CollectionAdapter::sendDeletion(const Key& key) {
  // A deletion travels under the negated attribute id, -7 for attribute 7, which deserialize()
  // recognises by its sign.
  demuxer().send({owner_.entityId(), -id()}, key.value);
  slots_.erase(key.encoded);
}

bool CollectionAdapter::flowOut() { return (!copyOwed_ || sendCopy()) && sendDirtyKeys(); }

bool CollectionAdapter::sendCopy() {
  const U32 version = attr_.access.version(static_cast<PtrInterface*>(&entity()));
  if (!bookmark_) {
    sendTransactionMarker(AttrTransactionType::kBegin);
  } else if (version != bookmarkVersion_) {
    ++figures().copiesResumedAfterChange;
  }
  bookmarkVersion_ = version;

  for (;;) {
    Value next(*attr_.keyType);
    if (!attr_.nextKey(entity(), bookmark_ ? bookmark_->raw() : nullptr, next.raw())) break;
    // The first key is taken without asking for room: a pause with bookmark_ still empty would
    // make the next call write a second begin marker.
    if (bookmark_ && !demuxer().continueFlowOut()) return false;
    // The bookmark moves before the checks below, so a key that is passed over is not visited
    // again on resuming.
    const Key key(bookmark_.emplace(std::move(next)));
    if (!holds(key)) continue;
    if (!fits(key)) {
      reportTooLong(Dravo::concat("an entry of ", attr_.name));
      continue;
    }
    dirtyKeys_.erase(key.encoded);
    serialize(key);
  }
  sendTransactionMarker(AttrTransactionType::kEnd);
  bookmark_.reset();
  copyOwed_ = false;
  return true;
}

bool CollectionAdapter::sendDirtyKeys() {
  // A pass covers only the keys waiting at its start. If 3 wait and it stops after one, the next
  // call serves 2 more and leaves later arrivals for another pass.
  if (keysLeftInPass_ == 0) keysLeftInPass_ = dirtyKeys_.size();
  for (; keysLeftInPass_ != 0 && !dirtyKeys_.empty(); --keysLeftInPass_) {
    if (!demuxer().continueFlowOut()) return false;
    serializeOrDelete(decode(dirtyKeys_.takeOldest()));
  }
  keysLeftInPass_ = 0;
  return true;
}

void CollectionAdapter::deserializeKey(bool deleted, In& in, std::size_t payloadOffset) {
  const Key key(Value(*attr_.keyType, in));
  if (deleted) {
    in.finish();
    return applyDeletion(key);
  }
  if (payloadOffset != 0) in.positionIs(payloadOffset);
  deserializePayload(key, in);
}

void CollectionAdapter::applyDeletion(const Key& key) {
  slots_.erase(key.encoded);
  if (!holds(key)) return;
  const KeyFlowIn flowIn(*this, key);
  remove(key);
}

void CollectionAdapter::handleTransaction(AttrTransactionType type) {
  if (type == AttrTransactionType::kEnd) deleteUnconfirmed();
  if (type != AttrTransactionType::kBegin) return;
  // Records between the markers set the flag again through confirm(); slots still false at the end
  // marker lose their keys.
  for (auto& entry : slots_) entry.second.confirmed = false;
}

void CollectionAdapter::deleteUnconfirmed() {
  // Collected first, because the handlers of a deletion may change the collection.
  std::vector<Key> keys;
  Value cursor(*attr_.keyType);
  for (const void* after = nullptr; attr_.nextKey(entity(), after, cursor.raw());
       after = cursor.raw()) {
    keys.emplace_back(Value(*attr_.keyType, cursor.raw()));
  }
  for (const Key& key : keys) {
    const Slot* const slot = findSlot(key);
    // The peer cannot have confirmed a key that it is still to hear of.
    if (!(slot && slot->confirmed) && !dirtyKeys_.contains(key.encoded)) applyDeletion(key);
  }
}

bool ValuesAdapter::holds(const Key& key) const {
  return attr_.get(entity(), key.raw(), Value(*attr_.valueType).raw());
}

bool ValuesAdapter::fits(const Key& key) const {
  return CollectionAdapter::fits(key) && valueAt(key).fits();
}

Value ValuesAdapter::valueAt(const Key& key) const {
  Value value(*attr_.valueType);
  attr_.get(entity(), key.raw(), value.raw());
  return value;
}

void ValuesAdapter::serialize(const Key& key) {
  demuxer().send(context(), key.value, valueAt(key));
  confirm(key);
}

void ValuesAdapter::deserializePayload(const Key& key, In& in) {
  // The whole payload is read before the slot or the entity is touched, so a malformed record
  // changes neither.
  const Value value(*attr_.valueType, in);
  in.finish();
  confirm(key);
  const KeyFlowIn flowIn(*this, key);
  attr_.set(entity(), key.raw(), value.raw());
}

}  // namespace Kel::NboAttrLog
