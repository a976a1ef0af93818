#include "platform/KelPelko/EntityManager.h"

#include "base/Immortal.h"
#include "base/Text.h"
#include "platform/Kel/Define.h"
#include "platform/Orvel/EntityManager.h"
#include "runtime/Exception.h"

namespace KelPelko {
namespace {

struct Registry {
  std::vector<EntityManager*> managers;
};

std::vector<EntityManager*>& sharedManagers() { return Dravo::immortal<Registry>().managers; }

std::vector<Kel::Name> componentsOf(std::string_view path) {
  std::vector<Kel::Name> names;
  while (!path.empty()) {
    const std::string_view name = Dravo::takeItem(path, "/");
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

/// Null unless the type has a table of that name.
const Kel::KelAttr* controlAttr(const Kel::KelType& type, std::string_view table) {
  const Kel::KelAttr* const attr = type.attr(Dravo::concat(table, "Control"));
  return attr && attr->valueType == Kel::kelTypeOf<CollectionControl*>() ? attr : nullptr;
}

}  // namespace

KEL_DEFINE_TYPE(KelPelko::EntityManager);

EntityManager::EntityManager(const Kel::Name& sysname, bool local)
    : Entity(sysname), local_(local) {}

EntityManager::~EntityManager() { std::erase(sharedManagers(), this); }

Kel::Ptr<Kel::Entity> EntityManager::doMount(const Kel::String& path, const Kel::String& typeName,
                                             const MountInfo& info) {
  const Kel::KelType& type = Kel::knownType(typeName);
  for (const CollectionInfo& collection : info.collectionInfo()) {
    if (controlAttr(type, collection.attributeName)) continue;
    throw Kel::NotFoundException(
        Dravo::concat(typeName, " has no table ", collection.attributeName));
  }
  std::vector<Kel::Name> names = componentsOf(path);
  if (names.empty()) Kel::throwRangeException("A table entity needs a path");

  if (const Kel::Ptr<Kel::Entity> mounted = entityAt(path)) {
    if (mounted->fwkType() != &type) {
      Kel::throwNameInUseException(Dravo::concat(mounted->fullName(), " is not a ", typeName));
    }
    openTables(*mounted, info);
    return mounted;
  }

  const Kel::Name leaf = names.back();
  names.pop_back();
  Kel::Ptr<Kel::Dir> dir = root_;
  for (const Kel::Name& name : names) dir = dir->subdirIs(name);
  // Placed first, because its tables are named after its place.
  const Kel::Ptr<Kel::Entity> entity = dir->entryIs(leaf, typeName)->ptr();
  try {
    openTables(*entity, info);
  } catch (...) {
    dir->entryDel(leaf);
    throw;
  }
  return entity;
}

void EntityManager::openTables(Kel::Entity& entity, const MountInfo& info) const {
  const Kel::KelType& type = *entity.fwkType();
  for (const Kel::KelAttr* attr : type.attributes()) {
    const Kel::KelAttr* const control = controlAttr(type, attr->name);
    if (!control) continue;
    Pelko::MapDescriptor descriptor(info.mode());
    descriptor.local = local();
    for (const CollectionInfo& collection : info.collectionInfo()) {
      if (collection.attributeName == attr->name) descriptor.size = collection.size;
    }
    const auto table = control->access.call(static_cast<Kel::PtrInterface*>(&entity), {});
    Kel::unwrap<CollectionControl*>(*table)->init(descriptor, {});
  }
}

Kel::Ptr<Kel::Entity> EntityManager::entityAt(std::string_view path) const {
  Kel::Ptr<Kel::Entity> entity = root_;
  for (const Kel::Name& name : componentsOf(path)) {
    const Kel::Ptr<Kel::Dir> dir = Kel::dynamicCast<Kel::Dir>(entity);
    if (!dir) return nullptr;
    entity = dir->entityRef(name);
  }
  return entity;
}

Kel::Ptr<EntityManager> getEntityManager(const Kel::String& sysname, bool local) {
  for (EntityManager* manager : sharedManagers()) {
    if (manager->name() == sysname && manager->local() == local) return manager;
  }
  const auto manager = Kel::allocate<EntityManager>(sysname, local);
  sharedManagers().push_back(manager.get());
  return manager;
}

Kel::Ptr<EntityManager> getEntityManager(const Kel::Ptr<Orvel::EntityManager>& entityManager) {
  return getEntityManager(entityManager->sysname(),
                          entityManager->local() || entityManager->isServer());
}

}  // namespace KelPelko
