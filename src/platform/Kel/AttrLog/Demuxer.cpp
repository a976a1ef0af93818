/*
 * Maps entity ids to stream adapters for one end of a log, and routes inbound records through that
 * map. bindAdapter() enters an adapter under its id and its entity, and forget() takes it out.
 * Both maps hold plain pointers, so an adapter lives only as long as some Ptr to it, such as those
 * in orphans_ and Introduction.
 */
#include "platform/Kel/AttrLog/Demuxer.h"

#include <vector>

#include "platform/Kel/AttrLog/Figures.h"
#include "platform/Kel/AttrLog/Layout.h"
#include "runtime/Allocate.h"

namespace Kel::NboAttrLog {
namespace {

// Each end counts up in steps of two, 2, 4, 6 when serving and 3, 5, 7 when mounting, so new ids
// cannot collide and isPeersId() needs only the parity.
constexpr U64 kFirstServingId = 2;
constexpr U64 kFirstMountingId = 3;

In& section(In& in, PayloadSection expected) {
  if (in.next<PayloadSection>() != expected) ProtocolException::throwException("bad orphan record");
  return in;
}

}  // namespace

Demuxer::Demuxer(Role role, std::function<void()> handleOutput)
    : role_(role),
      handleOutput_(std::move(handleOutput)),
      nextId_(role == Role::kServing ? kFirstServingId : kFirstMountingId) {}

Demuxer::~Demuxer() {
  // References may form cycles, so dropping the outer holds would not be enough.
  std::vector<Ptr<StreamAdapter>> adapters;
  // The copies keep the adapters alive and the second loop off byId_, which forget() alters.
  for (const auto& entry : byId_) adapters.emplace_back(entry.second);
  for (const Ptr<StreamAdapter>& adapter : adapters) adapter->detach();
}

void Demuxer::createFlowOut(FlowOut& flowOut) {
  flowOuts_.enqueue(flowOut);
  handleOutput_();
}

void Demuxer::disableOutput() {
  outputEnabled_ = false;
  for (const auto& entry : byId_) entry.second->flagIs(StreamAdapter::kOutputEnabled, false);
}

StreamAdapter* Demuxer::adapter(const Entity& entity) const {
  const auto found = byEntity_.find(&entity);
  return found == byEntity_.end() ? nullptr : found->second;
}

StreamAdapter* Demuxer::adapter(EntityId id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

void Demuxer::checkId(EntityId id) const {
  const auto number = static_cast<U64>(id);
  // On a serving end whose nextId_ is 6, ids 0, 1 and 6 are refused. 4 passes even if its adapter
  // has ended, and so does 7, as this end cannot know how far the peer has counted.
  if (number < kFirstServingId || (!isPeersId(id) && number >= nextId_)) {
    ProtocolException::throwException("bad entity id ", number);
  }
}

Ptr<StreamAdapter> Demuxer::newAdapter(Entity& entity, U32 flags) {
  return bindAdapter(entity, EntityId{std::exchange(nextId_, nextId_ + 2)}, flags);
}

Ptr<StreamAdapter> Demuxer::bindAdapter(Entity& entity, EntityId id, U32 flags) {
  Ptr<StreamAdapter> adapter = allocate<StreamAdapter>(*this, entity, id, flags);
  adapter->flagIs(StreamAdapter::kFlowOutOnDemand, true);
  adapter->flagIs(StreamAdapter::kOutputEnabled, outputEnabled_);
  adapter->flagIs(StreamAdapter::kDeferChanges, deferChanges_);
  byId_[id] = byEntity_[&entity] = adapter.get();
  ++figures().adapters;
  return adapter;
}

void Demuxer::forget(const StreamAdapter& ended) {
  byId_.erase(ended.entityId());
  // If a newer adapter has taken over the entity's entry, the end of an older one must leave it
  // alone.
  if (adapter(ended.entity()) == &ended) byEntity_.erase(&ended.entity());
  --figures().adapters;
}

Ptr<Entity> Demuxer::handleRecord(Record& record) {
  // The Ptr keeps the adapter alive should a handler drop the last other reference to it.
  const Ptr<StreamAdapter> target = adapter(record.context.entityId);
  if (!target) {
    checkId(record.context.entityId);
    return nullptr;
  }
  target->handleRecord(record);
  return &target->entity();
}

void Demuxer::handleOrphan(In& in) {
  const std::string_view typeName = section(in, PayloadSection::kType).nextString();
  const Name name = section(in, PayloadSection::kName).nextString();
  const EntityId id = section(in, PayloadSection::kId).nextEntityId();
  in.finish();
  checkId(id);
  if (!isPeersId(id) || adapter(id))
    ProtocolException::throwException("entity id ", id, " is in use");
  // Holding the adapter here keeps it until the peer's release record erases it.
  orphans_[id] = bindAdapter(*newEntityForPeer(typeName, name), id, StreamAdapter::kReadOnly);
}

void Demuxer::handleOrphanRelease(In& in) {
  const EntityId id = in.nextEntityId();
  in.finish();
  if (orphans_.erase(id) == 0) ProtocolException::throwException("entity ", id, " is no orphan");
}

Introduction::Introduction(Demuxer& demuxer, Entity& entity)
    : demuxer_(demuxer), adapter_(demuxer.newAdapter(entity, StreamAdapter::kReadOnlyRemote)) {
  // The orphan record must precede the state, because handleRecord() at the peer skips records for
  // an id that is not bound yet.
  demuxer.sendControl(kOrphan, PayloadSection::kType, std::string_view(entity.fwkType()->name),
                      PayloadSection::kName, entity.name().view(), PayloadSection::kId,
                      adapter_->entityId());
  adapter_->sendEverything();
}

Introduction::~Introduction() { demuxer_.sendControl(kOrphanRelease, adapter_->entityId()); }

}  // namespace Kel::NboAttrLog
