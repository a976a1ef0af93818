/*
 * Keeps entities by name in a hash map of entries, and keeps each entity's link to its parent, the
 * entry's status and the notifications in step with it. Entities come in through entryIs() and
 * leave through remove(). The map is up to date before an old entry is marked deleted, and the
 * directory notifies last, so handlers find the new state.
 */
#include "platform/Kel/Dir.h"

#include "base/Immortal.h"
#include "base/Text.h"
#include "platform/Kel/Define.h"
#include "runtime/Exception.h"

namespace Kel {
namespace {

constexpr AttributeId kEntryAttrId = 258;

struct GlobalDir {
  const Ptr<Dir> dir = allocate<Dir>(Name());
};

}  // namespace

constexpr AttrAccess Dir::entryAccess() {
  AttrAccess access =
      Kit::collectionAccess<Dir, Name, &Dir::entry_, &Dir::entryDel, &Dir::entryDelAll>();
  access.get = Kit::getMember<Dir, Name, &Dir::entry_>;
  access.clear = nullptr;  // The destructor does it, while entry_ is still there.
  return access;
}

KEL_DEFINE_TYPE(Kel::Dir);
KEL_DEFINE_TYPE(Kel::Dir::Entry);
KEL_DEFINE_ENUM(Kel::Dir::Entry::Status);

Dir::~Dir() { entryDelAll(); }

Ptr<const Dir::Entry> Dir::entryIs(const Name& name, const String& typeName) {
  const KelType& type = knownType(typeName);
  const Entry* const existing = entry(name);
  if (existing && existing->ptr()->fwkType()->isA(type)) return existing;
  return entryIs(type.newEntity(name));
}

Ptr<const Dir::Entry> Dir::entryIs(const Ptr<Entity>& entity) {
  if (!entity) throwRangeException("A directory entry needs an entity");
  // The same entity is already here under its name, so nothing changes and nobody is notified.
  if (entityRef(entity->name()) == entity) return entry(entity->name());

  // Handlers called below may drop the last reference to this directory; this one holds it until
  // the method returns.
  const Ptr<Dir> alive = this;
  const Ptr<Entry> created = allocate<Entry>(entity);
  Kit::adopt(*this, kEntryAttrId, *entity);
  const Ptr<Entry> old = entry(created->name());
  if (old) remove(*old);
  entry_.newMember(created);
  if (old) old->statusIs(Entry::statusDeleted);
  entryNotify(created->name());
  return created;
}

Ptr<const Dir::Entry> Dir::entryDel(Name name) {
  // Counted, so that the entry and its entity outlast the removal, for the status change and for
  // the caller.
  const Ptr<Entry> removed = entry(name);
  if (!removed) return nullptr;
  const Ptr<Dir> alive = this;
  remove(*removed);
  removed->statusIs(Entry::statusDeleted);
  entryNotify(name);
  return removed;
}

void Dir::entryDelAll() { Kit::delAll<Name>(*this, entry_, &Dir::entryDel); }

// The callers hold the entry counted, since it is still read here after it has left the map.
void Dir::remove(Entry& entry) {
  entry_.deleteMember(&entry);
  Kit::orphan(*this, *entry.ptr());
}

Ptr<Dir> Dir::subdirIs(const Name& name) {
  if (!entry(name)) return staticCast<Dir>(entryIs(allocate<Dir>(name))->ptr());
  // Null here means that the name belongs to an entity of another type, which is left in place.
  if (Ptr<Dir> subdir = entityRef<Dir>(name)) return subdir;
  throwNameInUseException(Dravo::concat(entityRef(name)->fullName(), " is not a directory"));
}

std::vector<Ptr<Entity>> Dir::children() const {
  std::vector<Ptr<Entity>> entities = Entity::children();
  for (const Entry* held : entry_) entities.push_back(held->ptr());
  return entities;
}

const Ptr<Dir>& globalDir() { return Dravo::immortal<GlobalDir>().dir; }

}  // namespace Kel
