#pragma once

#include <unordered_map>

#include "platform/Kel/AttrLog/Server.h"
#include "platform/Orvel/EntityManager.h"

namespace Orvel {

/// What the state database does beyond keeping and passing on entities: it provides those that
/// agents expect to find, answers flush barriers, and withdraws what a dead agent has claimed.
class Database final : private Kel::NboAttrLog::Server::Observer {
 public:
  /// Listens; see EntityManager::doInit().
  Database(const Kel::String& sysname, const Kel::String& sockName, U16 port);

 private:
  using Session = Kel::NboAttrLog::Session;

  /// A status or a sync configuration belongs to the peer that wrote it last, not to all that
  /// could: a tool that comes and goes leaves a live agent alone, and so does its predecessor.
  struct Claim {
    Kel::Ptr<Kel::Entity> entity;
    const Session* peer;
  };

  void handleWritten(const Session& peer, Kel::Entity& entity) override;
  void handlePeerGone(const Session& peer) override;

  const Kel::Ptr<EntityManager> manager_;
  std::unordered_map<const Kel::Entity*, Claim> claims_;
};

}  // namespace Orvel
