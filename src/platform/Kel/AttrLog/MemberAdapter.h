// The collections whose members are entities. A member record gives a key and an entity id; the
// member's state follows through an adapter of its own, which its slot holds.

#pragma once

#include "platform/Kel/AttrLog/CollectionAdapter.h"

namespace Kel::NboAttrLog {

/// The members have the one type that the attribute names, and only their owner creates them.
class MemberAdapter : public CollectionAdapter {
 public:
  using CollectionAdapter::CollectionAdapter;

 protected:
  /// Null when there is none that travels.
  virtual Entity* member(const Key& key) const;
  /// An adapter that may stand for a new member although it was made for another reason.
  virtual StreamAdapter* reusableAdapter(const Entity&) const { return nullptr; }
  virtual void sendMemberRecord(const Key& key, const StreamAdapter& member);

  /// Makes way for the peer's member `id`. False if the record asks for nothing more.
  bool admit(const Key& key, EntityId id);
  /// Gives the member under `key` the id that was admitted, unless that has been done.
  void bind(const Key& key);
  void place(const Key& key, Ptr<StreamAdapter> adapter);

 private:
  bool holds(const Key& key) const final { return member(key); }
  void serialize(const Key& key) final;
  void deserializePayload(const Key& key, In& in) override;
  // Bound this early, the member can be written by the handlers that hear of its creation.
  void handleEcho(const Key& key) final { bind(key); }

  EntityId admitted_ = EntityId::kNone;
};

/// A directory's entries, whose records also name their type. An entry that the peer has mounted
/// by itself keeps its id, and so stays one entity. Entries that cannot travel are hidden.
class EntryAdapter final : public MemberAdapter {
 public:
  using MemberAdapter::MemberAdapter;

 private:
  Entity* member(const Key& key) const override;
  StreamAdapter* reusableAdapter(const Entity& entry) const override;
  void sendMemberRecord(const Key& key, const StreamAdapter& member) override;
  void deserializePayload(const Key& key, In& in) override;
  void remove(const Key& key) override;

  /// Refuses an entity that would be in two places, or in itself, or become writable, as an entry.
  void checkAdoption(const Name& name, const StreamAdapter& known) const;
};

}  // namespace Kel::NboAttrLog
