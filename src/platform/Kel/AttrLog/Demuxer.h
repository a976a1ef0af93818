#pragma once

#include <functional>
#include <unordered_map>

#include "platform/Kel/AttrLog/FlowOut.h"
#include "platform/Kel/AttrLog/Out.h"
#include "platform/Kel/AttrLog/StreamAdapter.h"

namespace Kel::NboAttrLog {

/// One end of an attribute log, without its socket: it routes inbound records to the adapters of
/// their entities, and gathers what the adapters write.
class Demuxer {
 public:
  /// `handleOutput` is called whenever there is something new for the socket.
  Demuxer(Role role, std::function<void()> handleOutput);
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;
  ~Demuxer();

  Role role() const { return role_; }
  /// Holds for the adapters made from now on.
  void deferChangesIs(bool defer) { deferChanges_ = defer; }

  // Outbound.

  Out& out() { return out_; }

  template <class... Items>
  void send(const RecordContext& context, const Items&... items) {
    out_.record(context, items...);
    handleOutput_();
  }
  template <class... Items>
  void sendControl(ControlId id, const Items&... items) {
    send({EntityId::kConnection, id}, items...);
  }

  /// Whether a change written now would neither swell the log nor overtake one that waits.
  bool hasSufficientBuffer() const { return out_.hasRoom() && flowOuts_.empty(); }

  void createFlowOut(FlowOut& flowOut);
  bool continueFlowOut() const { return flowOuts_.continueFlowOut(); }
  bool hasFlowOuts() const { return !flowOuts_.empty(); }
  void serveFlowOuts() { flowOuts_.serve(); }

  /// From now on the entities' changes are of no concern to this log.
  void disableOutput();

  // Adapters.

  /// The latest, if the entity has several; null if it has none.
  StreamAdapter* adapter(const Entity& entity) const;
  /// Null for an id that is not in use, which it may well have been when the peer wrote it.
  StreamAdapter* adapter(EntityId id) const;
  /// Raises ProtocolException for an id that neither end can have assigned.
  void checkId(EntityId id) const;
  bool isPeersId(EntityId id) const { return static_cast<U64>(id) % 2 != nextId_ % 2; }

  /// With a new id of this end's.
  Ptr<StreamAdapter> newAdapter(Entity& entity, U32 flags);
  /// With an id that is not in use.
  Ptr<StreamAdapter> bindAdapter(Entity& entity, EntityId id, U32 flags);
  /// For an adapter that ends.
  void forget(const StreamAdapter& adapter);

  // Inbound.

  /// Applies a record for an entity, and returns that entity unless it has gone.
  Ptr<Entity> handleRecord(Record& record);
  void handleOrphan(In& in);
  void handleOrphanRelease(In& in);

 private:
  const Role role_;
  const std::function<void()> handleOutput_;
  bool deferChanges_ = false;
  bool outputEnabled_ = true;
  U64 nextId_;
  Out out_;
  FlowOutQueue flowOuts_{out_};
  std::unordered_map<EntityId, StreamAdapter*> byId_;
  std::unordered_map<const Entity*, StreamAdapter*> byEntity_;
  std::unordered_map<EntityId, Ptr<StreamAdapter>> orphans_;  // The peer's introductions.
};

/// Makes an entity known to the peer, as one that the peer may only read, and queues its state.
/// The peer keeps its copy for as long as this object lasts, and then if something has taken hold.
class Introduction {
 public:
  Introduction(Demuxer& demuxer, Entity& entity);
  Introduction(const Introduction&) = delete;
  Introduction& operator=(const Introduction&) = delete;
  ~Introduction();

  const Ptr<StreamAdapter>& adapter() const { return adapter_; }

 private:
  Demuxer& demuxer_;
  const Ptr<StreamAdapter> adapter_;
};

}  // namespace Kel::NboAttrLog
