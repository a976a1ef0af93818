// The directory filter: clears out and re-creates a configured set of entities, and reports when
// all of them are in place.
//
//     auto config = Agent::dirFilterConfigFactory();
//     config->configIs("routes", dir, "routes", "Route::Table", false);
//     auto status = Agent::dirFilterStatusFactory();
//     auto filter = Agent::DirFilterSm::DirFilterSmIs(config, status, true, true, isStandby);
//     // status->ready() turns true, possibly already in here, and stays so.
//
// Every key that is configured when the filter is made is pending before any entity is touched.
// A key stops being pending when its entity's directory entry is complete, or at once when the
// filter creates nothing. Keys handled later are never pending, and so never hold `ready` back.

#pragma once

#include <vector>

#include "platform/Kel/Dir.h"
#include "platform/Kel/Kit.h"

namespace Agent {

#define AGENT_DIR_FILTER_STATUS_ATTRS(ATTR) ATTR(Value, 130, bool, ready, Ready)

/// What a filter has come to. `ready` is set once no configured key is pending, and never cleared.
class DirFilterStatus : public Kel::Notifier {
  KEL_NOTIFIER(DirFilterStatus, AGENT_DIR_FILTER_STATUS_ATTRS)
};

#define AGENT_DIR_FILTER_ENTRY_STATUS_ATTRS(ATTR) \
  ATTR(Map, 130, Kel::String, bool, pending, Pending)

/// The keys whose entities are not in place yet. A key is pending while it is present.
class DirFilterEntryStatus : public Kel::Notifier {
  KEL_NOTIFIER(DirFilterEntryStatus, AGENT_DIR_FILTER_ENTRY_STATUS_ATTRS)
};

#define AGENT_DIR_FILTER_CONFIG_ENTRY_ATTRS(ATTR)     \
  ATTR(Arg, 130, Kel::String, key, Key)               \
  ATTR(Arg, 131, Kel::Ptr<Kel::Dir>, dir, Dir)        \
  ATTR(Arg, 132, Kel::Name, entityName, EntityName)   \
  ATTR(Arg, 133, Kel::String, entityType, EntityType) \
  ATTR(Arg, 134, bool, deleteOnStandby, DeleteOnStandby)

/// One entity that a filter deletes and creates: `entityName` in `dir`, of the type named
/// `entityType`. On a standby it is deleted only with `deleteOnStandby`.
class DirFilterConfigEntry : public Kel::PtrInterface, public Kel::HashMapMember {
  KEL_OBJECT(DirFilterConfigEntry, AGENT_DIR_FILTER_CONFIG_ENTRY_ATTRS)
  KEL_CONSTRUCTOR(key, dir, entityName, entityType, deleteOnStandby)

  DirFilterConfigEntry(Kel::String key, Kel::Ptr<Kel::Dir> dir, Kel::Name entityName,
                       Kel::String entityType, bool deleteOnStandby);
};

#define AGENT_DIR_FILTER_CONFIG_ATTRS(ATTR) ATTR(Members, 130, DirFilterConfigEntry, config, Config)

/// A filter's entities by key. Nobody is told of a change: a filter reads it when it handles a key.
class DirFilterConfig : public Kel::PtrInterface {
  KEL_OBJECT(DirFilterConfig, AGENT_DIR_FILTER_CONFIG_ATTRS)
};

#define AGENT_DIR_FILTER_ENTRY_SM_ATTRS(ATTR)                                         \
  ATTR(Arg, 130, Kel::String, name, Name)                                             \
  ATTR(Input, 131, const Kel::Dir::Entry, entry, Entry, KEL_ON(Status, handleStatus)) \
  ATTR(Arg, 132, Kel::Ptr<DirFilterEntryStatus>, status, Status)                      \
  ATTR(Function, 133, handleStatus)                                                   \
  ATTR(Value, 134, bool, initialized, Initialized)                                    \
  ATTR(Function, 135, handleInitialized)

/// Takes the key `name` out of the pending set `status` once the directory entry `entry` is
/// complete, or at once when there is no entry to wait for.
class DirFilterEntrySm : public Kel::Reactor, public Kel::HashMapMember {
  KEL_REACTOR(DirFilterEntrySm, AGENT_DIR_FILTER_ENTRY_SM_ATTRS)
  KEL_CONSTRUCTOR(name, entry, status)

  DirFilterEntrySm(Kel::String name, const Kel::Ptr<const Kel::Dir::Entry>& entry,
                   Kel::Ptr<DirFilterEntryStatus> status);

  void handleStatus();
  void handleInitialized();
};

#define AGENT_DIR_FILTER_SM_ATTRS(ATTR)                            \
  ATTR(Arg, 130, Kel::Ptr<DirFilterConfig>, config, Config)        \
  ATTR(Arg, 131, Kel::Ptr<DirFilterStatus>, status, Status)        \
  ATTR(Arg, 132, bool, doDelete, DoDelete)                         \
  ATTR(Arg, 133, bool, doCreate, DoCreate)                         \
  ATTR(Arg, 134, bool, isStandby, IsStandby)                       \
  ATTR(Input, 135, DirFilterEntryStatus, entryStatus, EntryStatus, \
       KEL_ON_ANY_KEY(Pending, handlePending) KEL_REPLAY(Never))   \
  ATTR(Members, 136, DirFilterEntrySm, entrySm, EntrySm)           \
  ATTR(Function, 137, handlePending)                               \
  ATTR(Function, 139, entityIs)                                    \
  ATTR(Function, 140, entityDel)                                   \
  ATTR(Function, 141, handleConfig, void(const Kel::String&))      \
  ATTR(Function, 142, initPendingStatus)                           \
  ATTR(Value, 143, bool, initialized, Initialized)                 \
  ATTR(Function, 144, handleInitialized)

/// Deletes (with `doDelete`) and creates (with `doCreate`) each configured entity once, and sets
/// `ready` in `status` when they are all in place. With `isStandby` it deletes only the entities
/// configured with `deleteOnStandby`. It has no time limit.
class DirFilterSm : public Kel::Reactor {
  KEL_REACTOR(DirFilterSm, AGENT_DIR_FILTER_SM_ATTRS)
  KEL_CONSTRUCTOR(config, status, doDelete, doCreate, isStandby)

  /// Does all the work that can be done at once, so `ready` may be set before this returns.
  DirFilterSm(Kel::Ptr<DirFilterConfig> config, Kel::Ptr<DirFilterStatus> status, bool doDelete,
              bool doCreate, bool isStandby);

  /// Makes every configured key pending and handles it.
  void handleInitialized();
  /// Starts a fresh pending set that holds every configured key.
  void initPendingStatus();
  /// Handles every configured key.
  void handleConfig();
  /// Deletes, creates and watches the entity of a configured key, once: a key that has its watcher
  /// already, or is not configured, is left alone.
  void handleConfig(const Kel::String& key);
  /// Removes the key's entity from its directory. Does nothing for a key that is not configured.
  void entityDel(const Kel::String& key);
  /// Gets or creates the key's entity, and returns its directory entry. Does nothing for a key
  /// that is not configured, and returns null.
  Kel::Ptr<const Kel::Dir::Entry> entityIs(const Kel::String& key);
  /// Sets `ready` when nothing is pending.
  void handlePending();

 private:
  /// The keys whose entities handleConfig(key) is deleting and creating now, innermost last. A
  /// call that comes back for one of them, through the directory or through `ready`, leaves it
  /// alone as it would a key that has its watcher.
  std::vector<Kel::String> keysInHand_;
};

inline constexpr Kel::Factory<DirFilterSm> dirFilterSmFactory;
inline constexpr Kel::Factory<DirFilterEntrySm> dirFilterEntrySmFactory;
inline constexpr Kel::Factory<DirFilterConfigEntry> dirFilterConfigEntryFactory;
inline constexpr Kel::Factory<DirFilterConfig> dirFilterConfigFactory;
inline constexpr Kel::Factory<DirFilterEntryStatus> dirFilterEntryStatusFactory;
inline constexpr Kel::Factory<DirFilterStatus> dirFilterStatusFactory;

}  // namespace Agent
