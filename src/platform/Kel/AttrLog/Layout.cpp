#include "platform/Kel/AttrLog/Layout.h"

#include <optional>
#include <unordered_map>

#include "base/Immortal.h"
#include "platform/Kel/AttrLog/Value.h"
#include "platform/Kel/Dir.h"

namespace Kel::NboAttrLog {
namespace {

using Shape = Layout::Shape;

bool isSyncRound(std::string_view attrName) {
  return attrName == "syncRequestRound" || attrName == "syncResponseRound";
}

bool isMadeFromKeyAlone(const KelAttr& attr) {
  return attr.memberParams && attr.memberParams[0].name && !attr.memberParams[1].name;
}

std::optional<Shape> shapeOf(const KelAttr& attr) {
  const KelType& valueType = *attr.valueType;
  if (attr.isCollection()) {
    if (!attr.access.nextKey || !Value::travels(*attr.keyType)) return std::nullopt;
    if (attr.access.set && Value::travels(valueType)) return Shape::kValues;
    if (isMadeFromKeyAlone(attr) && Layout::of(valueType).obstacle.empty()) return Shape::kMembers;
    return std::nullopt;
  }
  if (!attr.access.set) return std::nullopt;
  if (valueType.isA(Entity::_kelType)) return Shape::kReference;
  if (valueType.primitive == Primitive::String) return Shape::kString;
  if (!Value::travels(valueType)) return std::nullopt;
  return isSyncRound(attr.name) ? Shape::kSyncRound : Shape::kScalar;
}

void derive(const KelType& type, Layout& layout) {
  if (&type == &Dir::_kelType) {
    layout.attrs.push_back({type.attr("entry"), Shape::kEntries});
    return;
  }
  if (!type.isLogged() || !type.newEntityForAttrLog) {
    layout.obstacle = Dravo::concat(type.name, " is not an attribute-logged type");
    return;
  }
  for (const KelAttr* attr : type.attributes()) {
    if (!attr->isLogged() || !attr->isStored()) continue;
    if (const std::optional<Shape> shape = shapeOf(*attr)) {
      layout.attrs.push_back({attr, *shape});
    } else {
      layout.obstacle = Dravo::concat(type.name, "::", attr->name, " has no form in the log");
    }
  }
}

}  // namespace

const Layout& Layout::of(const KelType& type) {
  // Entered before it is derived, which ends the recursion for a type that has itself as a member.
  const auto entered =
      Dravo::immortal<std::unordered_map<const KelType*, Layout>>().try_emplace(&type);
  Layout& layout = entered.first->second;
  if (entered.second) derive(type, layout);
  return layout;
}

Entity* ifItTravels(PtrInterface* object) {
  const bool travels =
      object && object->fwkType() && Layout::of(*object->fwkType()).obstacle.empty();
  return travels ? static_cast<Entity*>(object) : nullptr;
}

Ptr<Entity> newEntityForPeer(std::string_view typeName, const Name& name) {
  const KelType* const type = typeNode(typeName);
  if (!type) ProtocolException::throwException("unknown type ", typeName);
  const std::string& obstacle = Layout::of(*type).obstacle;
  if (!obstacle.empty()) ProtocolException::throwException(obstacle);
  return type == &Dir::_kelType ? type->newEntity(name) : type->newEntityForAttrLog(name);
}

}  // namespace Kel::NboAttrLog
