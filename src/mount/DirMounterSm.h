// The directory mounter: mounts a configured set of paths from the state database, and reports
// when all of them are in.
//
//     auto config = Agent::dirMounterConfigFactory();
//     config->configIs("routes/config", "Route::Config");
//     auto status = Agent::dirMounterStatusFactory();
//     auto mounter = Agent::DirMounterSm::DirMounterSmIs(config, status, entityManager, clock);
//     // Once status->ready(), status->entityPtr("routes/config") is the mounted entity.
//
// Every path that is configured when the mounter is made is pending before any mount starts.
// Paths handled later are mounted too, but are never pending, and so never hold `ready` back.

#pragma once

#include "platform/Kel/Clock.h"
#include "platform/Kel/Kit.h"
#include "platform/Orvel/DirMounter.h"
#include "platform/Orvel/EntityManager.h"

namespace Agent {

#define AGENT_DIR_MOUNTER_CONFIG_ENTRY_ATTRS(ATTR) \
  ATTR(Arg, 130, Kel::String, path, Path)          \
  ATTR(Arg, 131, Kel::String, entityType, EntityType)

/// One path to mount, with the name of its entity's type.
class DirMounterConfigEntry : public Kel::PtrInterface, public Kel::HashMapMember {
  KEL_OBJECT(DirMounterConfigEntry, AGENT_DIR_MOUNTER_CONFIG_ENTRY_ATTRS)
  KEL_CONSTRUCTOR(path, entityType)

  DirMounterConfigEntry(Kel::String path, Kel::String entityType);
};

#define AGENT_DIR_MOUNTER_CONFIG_ATTRS(ATTR) \
  ATTR(Members, 130, DirMounterConfigEntry, config, Config)

/// A mounter's paths. Nobody is told of a change: a mounter reads it when it handles a path.
class DirMounterConfig : public Kel::PtrInterface {
  KEL_OBJECT(DirMounterConfig, AGENT_DIR_MOUNTER_CONFIG_ATTRS)
};

#define AGENT_DIR_MOUNTER_ENTRY_STATUS_ATTRS(ATTR) \
  ATTR(Map, 130, Kel::String, bool, pending, Pending)

/// The paths whose mounts have not completed yet. A path is pending while it is present.
class DirMounterEntryStatus : public Kel::Notifier {
  KEL_NOTIFIER(DirMounterEntryStatus, AGENT_DIR_MOUNTER_ENTRY_STATUS_ATTRS)
};

#define AGENT_DIR_MOUNTER_STATUS_ATTRS(ATTR) \
  ATTR(Value, 130, bool, ready, Ready)       \
  ATTR(Map, 131, Kel::String, Kel::Ptr<Kel::Entity>, entityPtr, EntityPtr)

/// What a mounter has come to: the mounted entity of each path, and `ready` once every path that
/// was configured at the start has its entity. `ready` is never cleared.
class DirMounterStatus : public Kel::Notifier {
  KEL_NOTIFIER(DirMounterStatus, AGENT_DIR_MOUNTER_STATUS_ATTRS)
};

#define AGENT_DIR_MOUNTER_ENTRY_SM_ATTRS(ATTR)                              \
  ATTR(Arg, 258, Kel::Ptr<DirMounterEntryStatus>, entryStatus, EntryStatus) \
  ATTR(Arg, 259, Kel::Ptr<DirMounterStatus>, status, Status)

/// Mounts one path for reading; at completion records the entity in `status` and then takes the
/// path out of the pending set `entryStatus`.
class DirMounterEntrySm : public Orvel::DirMounter, public Kel::HashMapMember {
  KEL_REACTOR(DirMounterEntrySm, AGENT_DIR_MOUNTER_ENTRY_SM_ATTRS)
  KEL_CONSTRUCTOR(path, entityType, entityManager, clock, entryStatus, status)

  DirMounterEntrySm(Kel::String path, Kel::String entityType,
                    Kel::Ptr<Orvel::EntityManager> entityManager, Kel::Ptr<const Kel::Clock> clock,
                    Kel::Ptr<DirMounterEntryStatus> entryStatus, Kel::Ptr<DirMounterStatus> status);

  void handleComplete(const Kel::Ptr<Kel::Entity>& entity) override;
};

#define AGENT_DIR_MOUNTER_SM_ATTRS(ATTR)                                       \
  ATTR(Arg, 130, Kel::Ptr<const DirMounterConfig>, config, Config)             \
  ATTR(Arg, 131, Kel::Ptr<DirMounterStatus>, status, Status)                   \
  ATTR(Arg, 132, Kel::Ptr<Orvel::EntityManager>, entityManager, EntityManager) \
  ATTR(Arg, 133, Kel::Ptr<const Kel::Clock>, clock, Clock)                     \
  ATTR(Input, 134, DirMounterEntryStatus, entryStatus, EntryStatus,            \
       KEL_ON_ANY_KEY(Pending, handlePending) KEL_REPLAY(Never))               \
  ATTR(Members, 135, DirMounterEntrySm, entrySm, EntrySm)                      \
  ATTR(Function, 136, handlePending)                                           \
  ATTR(Function, 138, insertDirMounterEntry)                                   \
  ATTR(Function, 139, handleConfig, void(const Kel::String&))                  \
  ATTR(Function, 140, initPendingStatus)                                       \
  ATTR(Value, 141, bool, initialized, Initialized)                             \
  ATTR(Function, 142, handleInitialized)

/// Mounts each configured path through `entityManager`, one child mounter per path, and sets
/// `ready` in `status` once the paths configured at the start are all mounted. It has no time
/// limit: a path that is never there keeps it waiting.
class DirMounterSm : public Kel::Reactor {
  KEL_REACTOR(DirMounterSm, AGENT_DIR_MOUNTER_SM_ATTRS)
  KEL_CONSTRUCTOR(config, status, entityManager, clock)

  DirMounterSm(Kel::Ptr<const DirMounterConfig> config, Kel::Ptr<DirMounterStatus> status,
               Kel::Ptr<Orvel::EntityManager> entityManager, Kel::Ptr<const Kel::Clock> clock);

  /// Makes every configured path pending and starts its mount.
  void handleInitialized();
  /// Starts a fresh pending set that holds every configured path.
  void initPendingStatus();
  /// Handles every configured path.
  void handleConfig();
  /// Mounts a configured path; does nothing for one that is not.
  void handleConfig(const Kel::String& path);
  /// Gets or creates the path's child mounter, and starts it.
  void insertDirMounterEntry(const Kel::Ptr<const DirMounterConfigEntry>& configEntry);
  /// Sets `ready` when nothing is pending.
  void handlePending();
};

inline constexpr Kel::Factory<DirMounterConfigEntry> dirMounterConfigEntryFactory;
inline constexpr Kel::Factory<DirMounterConfig> dirMounterConfigFactory;
inline constexpr Kel::Factory<DirMounterEntryStatus> dirMounterEntryStatusFactory;
inline constexpr Kel::Factory<DirMounterStatus> dirMounterStatusFactory;
inline constexpr Kel::Factory<DirMounterEntrySm> dirMounterEntrySmFactory;
inline constexpr Kel::Factory<DirMounterSm> dirMounterSmFactory;

}  // namespace Agent
