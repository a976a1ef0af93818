#include "platform/Kel/AttrLog/MemberAdapter.h"

#include "platform/Kel/AttrLog/Layout.h"
#include "platform/Kel/Dir.h"

namespace Kel::NboAttrLog {
namespace {

Name nameOf(const void* rawKey) { return *static_cast<const String*>(rawKey); }

std::size_t depthOf(const Entity* entity) {
  std::size_t depth = 0;
  while ((entity = entity->parent())) ++depth;
  return depth;
}

// Whether the tree below `entity` has more than `levels` levels. It looks no deeper than that.
bool isTallerThan(const Entity& entity, std::size_t levels) {
  for (const Ptr<Entity>& child : entity.children()) {
    if (levels == 0 || isTallerThan(*child, levels - 1)) return true;
  }
  return false;
}

bool liesIn(const Entity* entity, const Entity& tree) {
  while (entity && entity != &tree) entity = entity->parent();
  return entity;
}

[[noreturn, gnu::cold]] void refuseNesting() {
  ProtocolException::throwException("directories nest too deeply");
}

}  // namespace

Entity* MemberAdapter::member(const Key& key) const {
  Ptr<PtrInterface> object;
  return attr_.get(entity(), key.raw(), &object) ? ifItTravels(object.get()) : nullptr;
}

void MemberAdapter::place(const Key& key, Ptr<StreamAdapter> adapter) {
  if (owner_.writable()) adapter->makeWritable();
  confirm(key).memberIs(std::move(adapter));
}

void MemberAdapter::serialize(const Key& key) {
  Entity& present = *member(key);
  const Slot* const slot = findSlot(key);
  if (slot && &slot->member()->entity() == &present) return sendMemberRecord(key, *slot->member());
  // Said outright, so that the peer can tell a replacement from two creations that have crossed.
  if (slot) sendDeletion(key);

  const Ptr<StreamAdapter> known = reusableAdapter(present);
  const Ptr<StreamAdapter> adapter =
      known ? known : demuxer().newAdapter(present, owner_.memberFlags());
  sendMemberRecord(key, *adapter);
  place(key, adapter);
  if (!known) adapter->sendEverything();
}

void MemberAdapter::sendMemberRecord(const Key& key, const StreamAdapter& member) {
  demuxer().send(context(kMember), key.value, member.entityId());
}

bool MemberAdapter::admit(const Key& key, EntityId id) {
  demuxer().checkId(id);
  admitted_ = EntityId::kNone;
  // One of this end's own ids that it has dropped since: the deletion is on its way to the peer.
  if (!demuxer().adapter(id) && !demuxer().isPeersId(id)) return false;

  if (const Slot* const slot = findSlot(key)) {
    const EntityId held = slot->member()->entityId();
    // When both ends have created the key at once, the serving end's member stays at both.
    if (held == id || (demuxer().role() == Role::kServing && !demuxer().isPeersId(held))) {
      confirm(key);
      return false;
    }
    applyDeletion(key);  // The name is in use.
  }
  if (!demuxer().adapter(id)) admitted_ = id;
  return true;
}

void MemberAdapter::bind(const Key& key) {
  Entity* const present = member(key);
  if (!present || admitted_ == EntityId::kNone) return;
  const EntityId id = std::exchange(admitted_, EntityId::kNone);
  place(key, demuxer().bindAdapter(*present, id, owner_.memberFlags()));
}

void MemberAdapter::deserializePayload(const Key& key, In& in) {
  const EntityId id = in.nextEntityId();
  in.finish();
  if (!admit(key, id)) return;
  if (demuxer().adapter(id)) ProtocolException::throwException("entity id ", id, " is in use");
  const KeyFlowIn flowIn(*this, key);
  attr_.memberIs(entity(), key.raw())->kelMarkedForDeletionIs(false);
  bind(key);
}

Entity* EntryAdapter::member(const Key& key) const {
  return ifItTravels(static_cast<Dir&>(entity()).entityRef(nameOf(key.raw())).get());
}

StreamAdapter* EntryAdapter::reusableAdapter(const Entity& entry) const {
  StreamAdapter* const known = demuxer().adapter(entry);
  return known && !known->isMember() ? known : nullptr;
}

void EntryAdapter::sendMemberRecord(const Key& key, const StreamAdapter& member) {
  const std::string_view typeName = member.entity().fwkType()->name;
  demuxer().send(context(kMember), key.value, member.entityId(), typeName);
}

void EntryAdapter::remove(const Key& key) {
  static_cast<Dir&>(entity()).entryDel(nameOf(key.raw()));
}

void EntryAdapter::checkAdoption(const Name& name, const StreamAdapter& known) const {
  const Entity& entry = known.entity();
  const bool isFree = !known.isMember() && !entry.parent() && !liesIn(&entity(), entry);
  if (!isFree || entry.name() != name || known.flag(StreamAdapter::kReadOnlyRemote)) {
    ProtocolException::throwException(entry.fullName(), " cannot become the entry ", name);
  }
}

void EntryAdapter::deserializePayload(const Key& key, In& in) {
  auto& dir = static_cast<Dir&>(entity());
  const Name name = nameOf(key.raw());
  const EntityId id = in.nextEntityId();
  const std::string_view typeName = in.nextString();
  in.finish();
  if (dir.entityRef(name) && !member(key)) ProtocolException::throwException(name, " is in use");
  const std::size_t depth = depthOf(&dir);
  if (depth > kMaxDepth) refuseNesting();
  if (!admit(key, id)) return;

  const Ptr<StreamAdapter> known = demuxer().adapter(id);
  Ptr<Entity> entry = member(key);
  if (known && entry != &known->entity()) {
    checkAdoption(name, *known);
    // A tree that the peer has built apart counts in full, or trees adopted bottom-up could nest
    // without end.
    if (isTallerThan(known->entity(), kMaxDepth - depth)) refuseNesting();
    entry = &known->entity();
  } else if (!known && (!entry || entry->fwkType()->name != typeName)) {
    entry = newEntityForPeer(typeName, name);
  }

  const KeyFlowIn flowIn(*this, key);
  if (known) place(key, known);
  if (entry != member(key)) dir.entryIs(entry);
  bind(key);
}

}  // namespace Kel::NboAttrLog
