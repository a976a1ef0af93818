/*
 * Keeps one entity in step with the peer's copy by routing changes and records to the adapter of
 * the attribute concerned. Local changes enter at kelDispatch(), where the attribute adapter
 * either writes at once or marks itself dirty and queues this object. The queue then calls
 * handleAttrFlowOut(), which walks attrs_ from flowOutPosition_ and can stop and resume on the
 * way. Inbound records enter at handleRecord(), which finds the attribute by the absolute value of
 * the id. The demultiplexer is held by a plain pointer, which detach() clears.
 */
#include "platform/Kel/AttrLog/StreamAdapter.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Kel/AttrLog/CollectionAdapter.h"
#include "platform/Kel/AttrLog/Demuxer.h"
#include "platform/Kel/AttrLog/Layout.h"
#include "platform/Kel/AttrLog/MemberAdapter.h"
#include "platform/Kel/AttrLog/ScalarAdapter.h"
#include "runtime/Exception.h"

namespace Kel::NboAttrLog {
namespace {

std::unique_ptr<AttrAdapter> newAttrAdapter(StreamAdapter& owner, const Layout::Attr& entry) {
  using Shape = Layout::Shape;
  const KelAttr& attr = *entry.attr;
  switch (entry.shape) {
    case Shape::kScalar:
      return std::make_unique<ScalarAdapter>(owner, attr);
    case Shape::kSyncRound:
      return std::make_unique<SyncRoundAdapter>(owner, attr);
    case Shape::kString:
      return std::make_unique<StringAdapter>(owner, attr);
    case Shape::kReference:
      return std::make_unique<ReferenceAdapter>(owner, attr);
    case Shape::kValues:
      return std::make_unique<ValuesAdapter>(owner, attr);
    case Shape::kMembers:
      return std::make_unique<MemberAdapter>(owner, attr);
    // Leaves for the return at the end, so that every path returns a value without a default case.
    case Shape::kEntries:
      break;
  }
  return std::make_unique<EntryAdapter>(owner, attr);
}

[[noreturn, gnu::cold]] void doThrowReadOnly(const Entity& entity, const KelAttr& attr) {
  throw ReadOnlyException(
      Dravo::concat("cannot change ", attr.name, " of ", entity.fullName(), ": it is read-only"));
}

[[noreturn, gnu::cold]] void throwWriteUpdateFromReadOnlyProxyException(const Entity& entity) {
  throw WriteUpdateFromReadOnlyProxyException(
      Dravo::concat("write to ", entity.fullName(), " through a read-only mount"));
}

[[noreturn, gnu::cold]] void refuseAttribute(const Entity& entity, S32 id) {
  ProtocolException::throwException(entity.fwkType()->name, " has no attribute ", id);
}

}  // namespace

StreamAdapter::StreamAdapter(Demuxer& demuxer, Entity& entity, EntityId id, U32 flags)
    : demuxer_(&demuxer), id_(id), flags_(flags) {
  const Layout& layout = Layout::of(*entity.fwkType());
  attrs_.reserve(layout.attrs.size());
  for (const Layout::Attr& entry : layout.attrs) attrs_.push_back(newAttrAdapter(*this, entry));
  // Notifications start only when attrs_ is complete, because kelDispatch() searches it.
  notifierIs(&entity);
  isRegisteredNotifieeIs(true);
}

StreamAdapter::~StreamAdapter() { detach(); }

void StreamAdapter::detach() {
  // The destructor calls this again after an explicit detach(), and the second call must do
  // nothing.
  if (!demuxer_) return;
  // Output goes off first, so changes that arrive while the attribute adapters are torn down are
  // ignored.
  flagIs(kOutputEnabled, false);
  attrs_.clear();
  // The pointer is null before forget() runs, so a nested detach() returns at once.
  std::exchange(demuxer_, nullptr)->forget(*this);
}

U32 StreamAdapter::memberFlags() const {
  return flags_ & Kel_BitSet::notificationBitMask().word & inheritedFlagsMask();
}

void StreamAdapter::makeWritable() {
  if (writable()) return;
  flagIs(kReadOnly, false);
  flagIs(kReadOnlyRemote, false);
  for (const auto& attr : attrs_) attr->makeMembersWritable();
}

AttrAdapter* StreamAdapter::attrAdapter(S64 id) const {
  for (const auto& attr : attrs_) {
    if (attr->id() == id) return attr.get();
  }
  return nullptr;
}

void StreamAdapter::kelDispatch(const Change& change) {
  if (!flag(kOutputEnabled)) return;
  AttrAdapter* const attr = attrAdapter(change.id);
  if (!attr || (attr->attr().isCollection() && !change.key)) return;
  // Keeps the adapter alive until the return, even if handling the change drops the last hold on
  // it.
  const Ptr<StreamAdapter> alive = this;
  // Has to precede the read-only check: a change that the peer made to an entity that is read-only
  // here would otherwise raise the error.
  if (attr->absorbsEcho(change.key)) return;
  if (flag(kReadOnly)) doThrowReadOnly(entity(), attr->attr());
  attr->handleChange(change.key);
}

bool StreamAdapter::maySendNow() const {
  // While the adapter is queued, older values may still be owed, and a change written now would
  // overtake them.
  return flag(kFlowOutOnDemand) && !flag(kDeferChanges) && demuxer_->hasSufficientBuffer();
}

void StreamAdapter::defer() {
  // An adapter that is already queued keeps its place, and the dirty mark alone brings the change
  // along.
  if (flag(kFlowOutOnDemand)) restartFlowOut();
}

void StreamAdapter::restartFlowOut() {
  flagIs(kFlowOutOnDemand, false);
  flowOutPosition_ = 0;
  demuxer_->createFlowOut(*this);
}

void StreamAdapter::sendEverything() {
  for (const auto& attr : attrs_) attr->oweEverything();
  defer();
}

FlowOut::Step StreamAdapter::handleAttrFlowOut() {
  for (; flowOutPosition_ < attrs_.size(); ++flowOutPosition_) {
    AttrAdapter& attr = *attrs_[flowOutPosition_];
    if (!attr.isDirty()) continue;
    // On an interruption flowOutPosition_ stays where it is, so the next call resumes with this
    // same attribute.
    if (!demuxer_->continueFlowOut() || !attr.flowOut()) return Step::kInterrupted;
  }
  flowOutPosition_ = 0;
  // Attributes that the pass has left behind may have changed while it was interrupted. If it
  // stopped at the third of three, a change to the first is found here.
  if (std::any_of(attrs_.begin(), attrs_.end(), [](const auto& attr) { return attr->isDirty(); })) {
    return Step::kDirtyAgain;
  }
  flagIs(kFlowOutOnDemand, true);
  return Step::kDone;
}

void StreamAdapter::handleRecord(Record& record) {
  if (flag(kReadOnlyRemote)) throwWriteUpdateFromReadOnlyProxyException(entity());
  // Widened before the sign is dropped, since the lowest S32, -2147483648, has no positive
  // counterpart in 32 bits.
  const S64 id = std::abs(S64{record.context.attrId});
  if (id == kWrapperId) return handleWrapper(record);

  AttrAdapter* const attr = attrAdapter(id);
  // A negative id deletes a key, which makes sense only for a collection.
  if (!attr || (record.context.attrId < 0 && !attr->attr().isCollection())) {
    refuseAttribute(entity(), record.context.attrId);
  }
  if (record.context.qualifier != kMarker) return attr->deserialize(record);

  const auto type = record.items.next<AttrTransactionType>();
  record.items.finish();
  attr->handleTransaction(type);
}

// A wrapper lists attribute ids, the first of which that names a collection is the record's own.
void StreamAdapter::handleWrapper(Record& record) {
  In& in = record.items;
  const U16 wrapperSize = in.next<U16>();
  const U16 idOffset = in.next<U16>();
  while (in.position() < wrapperSize) {
    const S32 id = in.next<S32>();
    auto* const collection = dynamic_cast<CollectionAdapter*>(attrAdapter(std::abs(S64{id})));
    if (!collection) continue;
    // Skips the rest of the id list. The key data starts at wrapperSize, wherever the loop
    // stopped.
    in.positionIs(wrapperSize);
    // A positive id has one more U32 ahead of the key data, which is read past and not used.
    if (id > 0) in.next<U32>();
    return collection->deserializeKey(id < 0, in, idOffset);
  }
  refuseAttribute(entity(), record.context.attrId);
}

}  // namespace Kel::NboAttrLog
