// A stream adapter keeps one entity in step with its copy at the other end of one connection. The
// same class serves every type: it has one AttrAdapter for each attribute of the type's layout.
//
// 1. A change is written at once when the connection can take it. Otherwise its attribute is marked
//    dirty and the adapter queues as a flow-out, which writes the values as they are by then.
// 2. kFlowOutOnDemand is set exactly while the adapter is not queued, and nothing is dirty then.
// 3. The change that an inbound record makes is not sent back.
// 4. An adapter lives while a mount, a member slot or a reference holds it. Both ends take and drop
//    these holds as the records say, so they agree on the ids in use without a word about it.

#pragma once

#include <memory>
#include <vector>

#include "platform/Kel/AttrLog/FlowOut.h"
#include "platform/Kel/AttrLog/In.h"
#include "platform/Kel/KelType.h"

namespace Kel::NboAttrLog {

class AttrAdapter;
class Demuxer;

class StreamAdapter final : public Entity::NotifieeConst, private FlowOut {
 public:
  enum Flag : U32 {
    kReadOnly = 0x4,        // A local change raises the read-only error.
    kReadOnlyRemote = 0x8,  // The peer's changes are refused.
    kFlowOutOnDemand = 0x100000,
    kOutputEnabled = 0x4000000,
    kDeferChanges = 0x8000000,  // Every change waits for a flow-out.
  };
  /// With the notification mask, the flags that a member's adapter takes over from its owner's.
  static constexpr U32 inheritedFlagsMask() { return 0xfdffc3cf; }

  /// For the demultiplexer. The entity's type must be able to travel.
  StreamAdapter(Demuxer& demuxer, Entity& entity, EntityId id, U32 flags);
  ~StreamAdapter() override;

  Demuxer& demuxer() const { return *demuxer_; }
  Entity& entity() const { return *const_cast<Entity*>(notifier()); }
  EntityId entityId() const { return id_; }

  bool flag(Flag which) const { return flags_ & which; }
  void flagIs(Flag which, bool on) { flags_ = on ? flags_ | which : flags_ & ~which; }
  U32 memberFlags() const;

  bool writable() const { return !flag(kReadOnly) && !flag(kReadOnlyRemote); }
  /// Lets both ends write the entity and its members. There is no way back.
  void makeWritable();

  /// Whether a member slot holds the adapter: the peer's copy of the entity then has a parent.
  bool isMember() const { return isMember_; }
  void isMemberIs(bool member) { isMember_ = member; }

  /// Queues the entity's whole state.
  void sendEverything();

  /// Applies a record that is addressed to the entity.
  void handleRecord(Record& record);

  /// Drops the holds on other adapters. Nothing is sent or received afterwards.
  void detach();

  // For the attribute adapters.

  /// Whether a change may be written now; if not, it is to be marked dirty before defer().
  bool maySendNow() const;
  void defer();
  /// Moves the flow-out to the tail of the queue and back to its first attribute.
  void restartFlowOut();

 private:
  void kelDispatch(const Change& change) override;
  Step handleAttrFlowOut() override;
  Ptr<const PtrInterface> anchor() const override { return this; }

  AttrAdapter* attrAdapter(S64 id) const;
  void handleWrapper(Record& record);

  Demuxer* demuxer_;  // Null once detached.
  const EntityId id_;
  U32 flags_;
  bool isMember_ = false;
  std::vector<std::unique_ptr<AttrAdapter>> attrs_;
  std::size_t flowOutPosition_ = 0;  // Where in attrs_ the pass resumes.
};

}  // namespace Kel::NboAttrLog
