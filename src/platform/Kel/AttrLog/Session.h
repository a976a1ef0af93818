#pragma once

#include <deque>
#include <optional>
#include <unordered_map>

#include "platform/Kel/AttrLog/Connection.h"
#include "platform/Kel/AttrLog/MountResolver.h"

namespace Kel::NboAttrLog {

class Server;

/// The serving end of one connection: it answers the peer's mount requests. A mount lasts as long
/// as the connection.
class Session final : private Connection::Owner, private MountResolver::Listener {
 public:
  Session(Server& server, Dravo::FileDescriptor socket);
  ~Session();

 private:
  /// Tells the peer, behind everything that was owed before, that a mount is complete.
  struct Completion final : FlowOut {
    Completion(Session& owner, const MountRequest& mount);
    Step handleAttrFlowOut() override;
    bool isBarrier() const override { return true; }

    Session& session;
    const MountRequest request;
    const double start;
  };

  bool acceptsEntities() const override { return resolver_.has_value(); }
  void handleControl(S32 id, In& in) override;
  void handleWritten(Entity& entity) override;
  void handleClosed(const std::string& fault) override;
  void handleHello(In& in);
  void handleMountRequest(In& in);

  void handleMountWaiting(const MountRequest& request) override;
  void handleMounted(const MountRequest& request, Entity& entity) override;
  void handleMountFailed(const MountRequest& request, const std::string& reason) override;

  Demuxer& demuxer() const { return connection_->demuxer(); }

  Server& server_;
  String peerName_;
  const Ptr<Connection> connection_;
  std::optional<MountResolver> resolver_;  // From the peer's hello on.
  std::unordered_map<EntityId, Ptr<StreamAdapter>> mounted_;
  std::deque<Completion> completions_;
};

}  // namespace Kel::NboAttrLog
