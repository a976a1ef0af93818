#include "orvel/Database.h"

#include <algorithm>

#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/LogManager.h"
#include "platform/Redundancy/RedundancyStatus.h"

namespace Orvel {
namespace {

// The cells of a redundant pair. The database also serves the cell that it runs on.
constexpr U32 kCells[] = {1, 2};

template <class T>
Kel::Ptr<T> provide(EntityManager& manager, const Kel::String& path) {
  return Kel::staticCast<T>(manager.doCreateEntity(path, T::_kelType.name));
}

void provideCell(EntityManager& manager, U32 cell) {
  provide<Agent::PingRequest>(manager, Cell::path("agent/pingRequest", cell));
  provide<Agent::SyncStatusRoot>(manager, Cell::path("agent/sync/status", cell));
  const auto status =
      provide<Redundancy::RedundancyStatus>(manager, Cell::path("redundancy/status", cell));
  status->protocolIs(Redundancy::redundancyProtocolSingle);
  status->modeIs(Redundancy::redundancyModeActive);
  status->hwModeIs(Election::electionActive);
  status->activeCellIdIs(cell);
  status->initializedIs(true);
}

// A peer can also send trees that are its own, and that the database must not write.
bool isStored(const Kel::Entity* entity) {
  while (entity->parent()) entity = entity->parent();
  return Kel::globalDir().get() == entity;
}

// The round at <sync>/config/<agent> is answered in <sync>/status. Records are applied in the
// order of their arrival, so all that the agent changed before it has been stored.
void answer(const Agent::SyncConfig& config) {
  const Kel::Entity* const configDir = config.parent();
  if (!isStored(&config) || configDir->name() != "config") return;
  const auto* const syncDir = dynamic_cast<const Kel::Dir*>(configDir->parent());
  const auto root = syncDir ? syncDir->entityRef<Agent::SyncStatusRoot>("status") : nullptr;
  if (root) root->statusIs(config.name())->syncResponseRoundIs(config.syncRequestRound());
}

template <class T>
T* ifIs(Kel::Entity& entity) {
  return entity.fwkType() == &T::_kelType ? static_cast<T*>(&entity) : nullptr;
}

}  // namespace

Database::Database(const Kel::String& sysname, const Kel::String& sockName, U16 port)
    : manager_(Kel::allocate<EntityManager>("orvel")) {
  manager_->isServerIs(true);
  manager_->doInit(sysname, {}, {}, port, {}, sockName);
  manager_->server()->observerIs(this);

  manager_->localRootPathIs(sysname);
  provide<Kel::LogConfig>(*manager_, "logging/config");
  for (const U32 cell : kCells) provideCell(*manager_, cell);
  if (std::ranges::find(kCells, Cell::cellId()) == std::end(kCells)) {
    provideCell(*manager_, Cell::cellId());
  }
}

void Database::handleWritten(const Session& peer, Kel::Entity& entity) {
  const auto* const config = ifIs<Agent::SyncConfig>(entity);
  if (config) answer(*config);
  if (config || ifIs<Agent::Status>(entity)) claims_[&entity] = {&entity, &peer};
}

void Database::handlePeerGone(const Session& peer) {
  for (auto claim = claims_.begin(); claim != claims_.end();) {
    if (claim->second.peer != &peer) {
      ++claim;
      continue;
    }
    if (auto* const status = ifIs<Agent::Status>(*claim->second.entity)) status->readyIs(false);
    if (auto* const config = ifIs<Agent::SyncConfig>(*claim->second.entity)) {
      config->syncRequestRoundIs(0);
      answer(*config);
    }
    claim = claims_.erase(claim);
  }
}

}  // namespace Orvel
