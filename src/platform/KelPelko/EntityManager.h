// Mounts entities whose collections are shared-memory tables:
//
//     KelPelko::MountInfo info(KelPelko::KelPelkoType::writer);
//     info.collectionInfoIs({"route", 1024});
//     manager->doMount("routing/status", "Routing::Status", info);
//
// Processes share a table when they agree on the system name, the path and the attribute.

#pragma once

#include <vector>

#include "platform/Kel/Dir.h"
#include "platform/Mem/ControlBase.h"
#include "platform/Pelko/MapDescriptor.h"

namespace Orvel {
class EntityManager;
}

namespace KelPelko {

using KelPelkoType = Pelko::PelkoType;

/// A collection `x` is a table if its entity has a function attribute `xControl` that returns this.
using CollectionControl = Mem::ControlBase;

struct CollectionInfo {
  Kel::String attributeName;
  /// See Pelko::MapDescriptor::size.
  U32 size;
};

/// One mode for all tables of an entity. A writer also gives the size of each.
class MountInfo {
 public:
  explicit MountInfo(KelPelkoType mode) : mode_(mode) {}

  KelPelkoType mode() const { return mode_; }
  const std::vector<CollectionInfo>& collectionInfo() const { return collections_; }
  void collectionInfoIs(CollectionInfo info) { collections_.push_back(std::move(info)); }

 private:
  KelPelkoType mode_;
  std::vector<CollectionInfo> collections_;
};

#define KEL_PELKO_ENTITY_MANAGER_ATTRS(ATTR) ATTR(Arg, 258, bool, local, Local)

/// It is named after its system. The tables of a `local` one stay in this process. When it ends,
/// the entities that it has mounted let go of their tables, whose files stay.
class EntityManager : public Kel::Entity {
  KEL_ENTITY(EntityManager, KEL_PELKO_ENTITY_MANAGER_ATTRS)
  KEL_CONSTRUCTOR(name, local)

  EntityManager(const Kel::Name& sysname, bool local);
  ~EntityManager() override;

  /// Creates an entity of the registered type at `path` and opens its tables. A reader need not
  /// wait for the writer: its tables are empty until then. Repeating a mount gives the same entity;
  /// another type or mode is refused. A mount that raises an error leaves no new entity at `path`.
  Kel::Ptr<Kel::Entity> doMount(const Kel::String& path, const Kel::String& typeName,
                                const MountInfo& info);

  /// Null if nothing is mounted there, or it is no T.
  template <class T = Kel::Entity>
  Kel::Ptr<T> getEntity(const Kel::String& path) const {
    return Kel::dynamicCast<T>(entityAt(path));
  }

 private:
  Kel::Ptr<Kel::Entity> entityAt(std::string_view path) const;
  void openTables(Kel::Entity& entity, const MountInfo& info) const;

  const Kel::Ptr<Kel::Dir> root_ = Kel::allocate<Kel::Dir>(name());
};

/// The process's manager for that system, shared for as long as somebody holds it.
Kel::Ptr<EntityManager> getEntityManager(const Kel::String& sysname, bool local);
/// The one for the client's system. It is local if the process holds that system's entities itself.
Kel::Ptr<EntityManager> getEntityManager(const Kel::Ptr<Orvel::EntityManager>& entityManager);

}  // namespace KelPelko
