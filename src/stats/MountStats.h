// The tables for an agent's use of the entities that it mounts. The figures would come from entity
// access counters, which the runtime does not have, so nothing in the library writes them.

#pragma once

#include "KelPelko/Table.h"
#include "platform/Kel/Clock.h"
#include "platform/Orvel/EntityManager.h"
#include "stats/Record.h"

namespace Agent::MountStats {

#define NAME_ORDINAL_ATTRS(ATTR) ATTR(Field, 2, U64, value, Value) ATTR(Function, 3, hash)

// The key of both tables below. Its constructor is implicit, which lets a plain number stand for a
// key, as in the default arguments `NameOrdinal key = 0`.
class NameOrdinal {
  KEL_VALUE_TYPE(NameOrdinal, NAME_ORDINAL_ATTRS)
  NameOrdinal(U64 value = 0) : value_(value) {}
  // Keeps the low 32 bits: 1 and 0x100000001 both hash to 1. Equal hashes therefore do not mean
  // equal keys.
  U32 hash() const { return static_cast<U32>(value_); }
};

// Names here have up to 1000 characters, so the array has 1001 elements, the last one for the
// zero.
STATS_INDEX(NameIndex, 1000);
using NameArray = Record::Array<U8, NameIndex>;

#define MOUNT_POINT_ATTRS(ATTR)         \
  ATTR(Field, 2, NameOrdinal, key, Key) \
  ATTR(Field, 3, Kel::String, name, Name)

// A name held as a Kel::String, without STATS_RECORD and so without a form. Such a field could not
// go through Record::put, whose general case copies the object's own bytes; the table values below
// use a NameArray instead.
class MountPoint {
  KEL_VALUE_TYPE(MountPoint, MOUNT_POINT_ATTRS)
  KEL_CONSTRUCTOR(key)
  explicit MountPoint(NameOrdinal key = 0) : key_(key) {}
};

// partsOf in the source file unpacks these fields by position and inserts gaps, so a field added
// or moved here needs the same change there.
#define ENTITY_READS_ATTRS(ATTR)                      \
  ATTR(Field, 2, NameOrdinal, key, Key)               \
  ATTR(Field, 3, bool, read, Read)                    \
  ATTR(Field, 4, bool, modified, Modified)            \
  ATTR(Field, 5, U64, size, Size)                     \
  ATTR(Field, 6, U64, mountPointHash, MountPointHash) \
  ATTR(Array, 7, NameArray, name, Name)               \
  ATTR(Derived, 8, entityFullName)                    \
  STATS_RECORD_ATTRS(ATTR, 9)

/// The use of one entity.
class EntityReads {
  // The largest form is 1036 bytes: 8 for the key, 2 for the flags, a gap of 2, 8 for size and 8
  // for the hash make 28; the name adds 4 + 1001, and the closing gap 3. That last gap is there
  // whatever the length of the name.
  KEL_VALUE_TYPE(EntityReads, ENTITY_READS_ATTRS)
  KEL_CONSTRUCTOR(key, read, modified, size, mountPointHash)
  STATS_RECORD(1036)

  explicit EntityReads(NameOrdinal key = 0, bool read = false, bool modified = false, U64 size = 0,
                       U64 mountPointHash = 0)
      : key_(key), read_(read), modified_(modified), size_(size), mountPointHash_(mountPointHash) {}

  // Ends at the first zero. Setting the four characters a, b, zero, c stores a and b, then zeros
  // at 2, 3 and 4, and this returns "ab". The stored length still reflects the four characters
  // given.
  Kel::String entityFullName() const { return name_.text(); }
  /// Keeps the first 1000 characters.
  void entityFullNameIs(const Kel::String& name) { name_.pathCutToFitIs(name); }
};

#define MOUNT_POINT_PELKO_ATTRS(ATTR)                   \
  ATTR(Field, 2, NameOrdinal, key, Key)                 \
  ATTR(Field, 3, U64, totalSize, TotalSize)             \
  ATTR(Field, 4, U32, totalEntities, TotalEntities)     \
  ATTR(Field, 5, U32, totalUnread, TotalUnread)         \
  ATTR(Field, 6, U32, totalUnmodified, TotalUnmodified) \
  ATTR(Array, 7, NameArray, name, Name)                 \
  ATTR(Derived, 8, mountPathName)                       \
  STATS_RECORD_ATTRS(ATTR, 9)

/// The totals over the entities of one mount point.
class MountPointPelko {
  // Also 1036 bytes at most. The key, the U64 and three U32 already make 28 without a gap in the
  // middle; the name adds up to 1005 and the closing gap 3.
  KEL_VALUE_TYPE(MountPointPelko, MOUNT_POINT_PELKO_ATTRS)
  KEL_CONSTRUCTOR(key, totalSize, totalEntities, totalUnread, totalUnmodified)
  STATS_RECORD(1036)

  explicit MountPointPelko(NameOrdinal key = 0, U64 size = 0, U32 entities = 0, U32 unread = 0,
                           U32 unmodified = 0)
      : key_(key),
        totalSize_(size),
        totalEntities_(entities),
        totalUnread_(unread),
        totalUnmodified_(unmodified) {}

  Kel::String mountPathName() const { return name_.text(); }
  /// Keeps the first 1000 characters.
  void mountPathNameIs(const Kel::String& name) { name_.pathCutToFitIs(name); }
};

#define ENTITY_STATS_ATTRS(ATTR)                                           \
  ATTR(Table, 258, NameOrdinal, EntityReads, entityVal, EntityVal)         \
  ATTR(Table, 259, NameOrdinal, MountPointPelko, mountPoints, MountPoints) \
  ATTR(Function, 260, entityValControl)                                    \
  ATTR(Function, 261, mountPointsControl)

// Holds both tables in one entity: the use of single entities, and the totals for each mount
// point.
class EntityStats : public Kel::Entity {
  KEL_ENTITY(EntityStats, ENTITY_STATS_ATTRS)

  void handleParent(const Kel::Ptr<Kel::Entity>&) override {
    // Each table has to be told of the parent separately. A table added to the attributes needs
    // its own call here.
    entityVal_.handleParent();
    mountPoints_.handleParent();
  }
};

inline constexpr Kel::Factory<EntityStats> entityStatsFactory;

#define AGENT_ENTITY_STATS_ATTRS(ATTR)                                                      \
  ATTR(Arg, 130, Kel::Ptr<Orvel::EntityManager>, entityManager, EntityManager)              \
  ATTR(Arg, 131, Kel::Ptr<KelPelko::EntityManager>, pelkoEntityManager, PelkoEntityManager) \
  ATTR(Arg, 133, Kel::Ptr<const Kel::Clock>, timer, Timer)                                  \
  ATTR(Arg, 135, Kel::String, agentName, AgentName)

/// The collector of these figures. Creating one raises Kel::OpNotSupportedException.
class AgentEntityStats : public Kel::Reactor {
  // KEL_CONSTRUCTOR names the attributes in the order of the constructor's parameters, so the two
  // lists change together. The definition uses none of the arguments and throws, so no finished
  // object exists.
  KEL_REACTOR(AgentEntityStats, AGENT_ENTITY_STATS_ATTRS)
  KEL_CONSTRUCTOR(entityManager, pelkoEntityManager, timer, agentName)

  AgentEntityStats(const Kel::Ptr<Orvel::EntityManager>& entityManager,
                   const Kel::Ptr<KelPelko::EntityManager>& pelkoEntityManager,
                   const Kel::Ptr<const Kel::Clock>& timer, const Kel::String& agentName);
};

}  // namespace Agent::MountStats
