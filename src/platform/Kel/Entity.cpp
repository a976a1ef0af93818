/*
 * Implements the tree of named entities: paths, the link to the parent, the listing of children
 * and the table of singletons, along with their description for reflection. children() carries
 * much of this. entity() searches it, and the reflected `entity` collection works through both at
 * each call, so a class that overrides children(), as Dir does, changes what all of them report.
 */
#include "platform/Kel/Entity.h"

#include <map>

#include "base/Immortal.h"
#include "platform/Kel/Define.h"

namespace Kel {
namespace {

struct Singletons : std::map<Name, Ptr<Entity>> {};

// Only `get` is filled in; the other operations stay null.
template <auto accessor>
constexpr AttrAccess kReadOnly = {.get = Kit::getResult<Entity, accessor>};

// The `entity` collection is worked out from the other attributes whenever it is asked for.
constexpr AttrAccess kChildren = {
    .get =
        [](const void* object, const void* key, void* out) {
          const Ptr<Entity> child = Kit::self<Entity>(object).entity(Kit::fromRaw<String>(key));
          Kit::toRaw(child, out);
          return child != nullptr;
        },
    .nextKey =
        [](const void* object, const void* after, void* out) {
          Ptr<Entity> next;
          // Children come in no particular order, so each step searches them all for the smallest
          // name above `after`. With children b, a and c, a null `after` gives a, then a gives b,
          // b gives c, and c gives nothing, which ends the walk. As the position is a name, it
          // still holds if that child has gone meanwhile. Children that share a name show up as
          // one key.
          for (const Ptr<Entity>& child : Kit::self<Entity>(object).children()) {
            if (after && child->name() <= Kit::fromRaw<String>(after)) continue;
            if (!next || child->name() < next->name()) next = child;
          }
          if (next) Kit::toRaw(next->name(), out);
          return next != nullptr;
        },
    .size = [](const void* object) -> U32 { return Kit::self<Entity>(object).children().size(); },
};

constexpr KelAttr entityAttr(const char* name, AttributeId id, U32 flags, const KelType* valueType,
                             AttrAccess access, const KelType* keyType = nullptr) {
  return {.name = name,
          .owner = &Entity::_kelType,
          .valueType = valueType,
          .keyType = keyType,
          .id = id,
          .flags = flags,
          .access = access};
}

// Reflection cannot set `parent`, whatever its flags say: nothing would clear a link made that way
// when the parent ends.
constexpr KelAttr kEntityAttrs[] = {
    entityAttr("name", 130, 0x180002ff, kelTypeOf<Name>(), kReadOnly<&Entity::name>),
    entityAttr("fullName", 141, 0x100000ff, kelTypeOf<Name>(), kReadOnly<&Entity::fullName>),
    entityAttr("parent", 138, 0x382002ff, &Entity::_kelType, kReadOnly<&Entity::parent>),
    entityAttr("parentAttrName", 139, 0x100000ff, kelTypeOf<String>(),
               kReadOnly<&Entity::parentAttrName>),
    entityAttr("entity", 143, 0x102100ff, &Entity::_kelType, kChildren, kelTypeOf<String>()),
};

}  // namespace

constinit const KelType Entity::_kelType =
    Kit::describeCounted<Entity>("Kel::Entity", kEntityAttrs, KelType::kEntity);
KEL_REGISTER(Entity::_kelType);

const Notifier* Entity::NotifieeConst::kelWatchable(const PtrInterface* object) const {
  return dynamic_cast<const Entity*>(object);
}

// Recurses up to the root. Under the global directory, whose name is empty, an entity "a" gives
// "/a" and its child "b" gives "/a/b". Without a parent the result is the plain name.
Name Entity::fullName() const { return parent_ ? Name(parent_->fullName() + "/" + name_) : name_; }

void Entity::parentIs(Entity* parent) {
  if (parent == parent_) return;
  // Set before the hook runs, so that handleParent() already finds the new parent(), or null after
  // a removal.
  parent_ = parent;
  handleParent(parent);
}

String Entity::parentAttrName() const {
  // The id means something only within the parent's type. One that this type does not know gives
  // the empty string, as a missing parent does.
  const KelAttr* const attr = parent_ ? parent_->fwkType()->attr(parentAttrId_) : nullptr;
  return attr ? attr->name : "";
}

std::vector<Ptr<Entity>> Entity::children() const {
  std::vector<Ptr<Entity>> children;
  for (const Ptr<PtrInterface>& object : ownedObjects(*this)) {
    // Owned objects that are not entities are passed over.
    if (Ptr<Entity> child = dynamicCast<Entity>(object)) children.push_back(std::move(child));
  }
  return children;
}

Ptr<Entity> Entity::entity(const String& name) const {
  for (const Ptr<Entity>& child : children()) {
    if (child->name() == name) return child;
  }
  return nullptr;
}

bool Entity::kelHasAttrLogInterface() const { return fwkType()->isLogged(); }

Ptr<Entity> Entity::singletonExists(const Name& name) {
  const auto& singletons = Dravo::immortal<Singletons>();
  const auto found = singletons.find(name);
  return found == singletons.end() ? nullptr : found->second;
}

Ptr<Entity> Entity::singletonIs(const KelType* type, const Name& name) {
  // The name alone decides: an existing entity is returned whatever `type` asks for.
  if (Ptr<Entity> existing = singletonExists(name)) return existing;
  // The entity is made before the map is touched, so its constructor may itself ask for
  // singletons. Should that create one of the same name, emplace() keeps the earlier one and this
  // call returns it.
  return Dravo::immortal<Singletons>().emplace(name, type->newEntity(name)).first->second;
}

}  // namespace Kel
