/*
 * Answers questions about types from their descriptors and keeps the registry that finds a
 * descriptor by name. Lookups of attributes and of kinship follow the base pointers upwards.
 * ownedObjects() combines these with an attribute's access functions to collect what an object has
 * created.
 */
#include "platform/Kel/KelType.h"

#include <unordered_map>

#include "base/Immortal.h"
#include "base/Text.h"
#include "platform/Kel/GenericIf.h"
#include "runtime/Exception.h"

namespace Kel {
namespace {

// The keys are views of the descriptors' own names, so a registered descriptor and its name must
// stay in place for good.
struct Registry : std::unordered_map<std::string_view, const KelType*> {};

// Searches the type before its bases, so an attribute declared again in a derived type hides the
// inherited one.
template <class Matches>
const KelAttr* findAttr(const KelType* type, Matches matches) {
  for (; type; type = type->base) {
    for (const KelAttr& attr : type->attrs) {
      if (matches(attr)) return &attr;
    }
  }
  return nullptr;
}

}  // namespace

constinit const KelType ptrInterfaceType = {.name = "Kel::PtrInterface",
                                            .sizeWord = KelType::sizeWordOf(sizeof(PtrInterface)),
                                            .kindWord = KelType::kObject};

Ptr<PtrInterface> KelAttr::memberIs(PtrInterface& object, const void* key) const {
  const Ptr<const GenericIf> argument = keyType->fromVoidPointer(key);
  // The setter expects handles, so the raw key is wrapped and passed as a span of one argument.
  return access.call(&object, {&argument, 1})->object();
}

bool KelType::isA(const KelType& other) const {
  // Every counted type passes, even if its chain of bases never reaches this descriptor; a value
  // type never does.
  if (&other == &ptrInterfaceType) return isCounted();
  return this == &other || (base && base->isA(other));
}

std::vector<const KelAttr*> KelType::attributes() const {
  std::vector<const KelAttr*> all = base ? base->attributes() : std::vector<const KelAttr*>();
  for (const KelAttr& own : attrs) all.push_back(&own);
  return all;
}

const KelAttr* KelType::attr(AttributeId id) const {
  return findAttr(this, [id](const KelAttr& attr) { return attr.id == id; });
}

const KelAttr* KelType::attr(std::string_view attrName) const {
  return findAttr(this, [attrName](const KelAttr& attr) { return attr.name == attrName; });
}

Ptr<Entity> KelType::newEntity(const Name& entityName) const {
  if (!newEntityForDir) {
    throw TypeException(Dravo::concat(name, " cannot be created as a directory entry"));
  }
  return newEntityForDir(entityName);
}

// emplace() leaves an existing entry alone, which is what lets the first of two types keep the
// name.
void typeNodeIs(const KelType* type) { Dravo::immortal<Registry>().emplace(type->name, type); }

const KelType* typeNode(std::string_view name) {
  const auto& registry = Dravo::immortal<Registry>();
  const auto found = registry.find(name);
  return found == registry.end() ? nullptr : found->second;
}

const KelType& knownType(std::string_view name) {
  const KelType* const type = typeNode(name);
  if (!type) throw NotFoundException(Dravo::concat("No type is named '", name, "'"));
  return *type;
}

std::vector<Ptr<PtrInterface>> ownedObjects(const PtrInterface& owner) {
  std::vector<Ptr<PtrInterface>> objects;
  if (!owner.fwkType()) return objects;
  for (const KelAttr* attr : owner.fwkType()->attributes()) {
    if (!attr->isInstantiating()) continue;
    const auto take = [&](const void* key) {
      Ptr<PtrInterface> object;
      // Absent members and null pointers are both left out, so callers get only real objects.
      if (attr->get(owner, key, &object) && object) objects.push_back(std::move(object));
    };
    if (!attr->isCollection()) {
      take(nullptr);
      continue;
    }
    const Ptr<GenericIf> key = attr->keyType->fromVoidPointer(nullptr);
    // One buffer serves as both the previous and the next key, which nextKey allows. For keys 3
    // and 7, null yields 3, the buffer holding 3 yields 7, and the next call returns false.
    for (const void* after = nullptr; attr->nextKey(owner, after, key->data());) {
      take(after = key->data());
    }
  }
  return objects;
}

}  // namespace Kel
