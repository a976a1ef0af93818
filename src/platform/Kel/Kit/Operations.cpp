#include "platform/Kel/Kit/Operations.h"

#include "base/Text.h"
#include "platform/Kel/KelType.h"
#include "platform/Kel/Kit/Collections.h"
#include "runtime/Exception.h"

namespace Kel::Kit {

void throwWrongObject(const PtrInterface& object, const std::type_info& wanted) {
  throw TypeException(
      Dravo::concat("Expected a ", demangle(wanted), ", got a ", demangle(typeid(object))));
}

void throwReinstantiation(const PtrInterface& member, const char* parameter, const String& given,
                          const String& held) {
  const auto* const entity = dynamic_cast<const Entity*>(&member);
  const std::string subject =
      entity
          ? Dravo::concat("entity with fullName ", entity->fullName(),
                          " where constructor parameter attribute '", parameter, "'")
          : Dravo::concat("pointer interface where constructor parameter attribute _", parameter);
  throwNameInUseException(Dravo::concat("Reinstantiating the ", subject,
                                        " has a different value of ", given,
                                        " than the current value of ", held, " not allowed"));
}

void tearDown(const KelType& type, PtrInterface& object) noexcept {
  // Also silences a reactor that is torn down because its constructor threw.
  object.kelMarkedForDeletionIs(true);
  for (const KelAttr& attr : type.attrs) {
    if (attr.access.clear) attr.access.clear(&object);
  }
}

void adopt(PtrInterface& owner, AttributeId id, PtrInterface& object) {
  auto* const parent = dynamic_cast<Entity*>(&owner);
  auto* const child = dynamic_cast<Entity*>(&object);
  if (!parent || !child) return;
  child->parentAttrIdIs(id);
  try {
    child->parentIs(parent);
  } catch (...) {
    // The owner will not hold the child, so nothing would clear the link later.
    child->parentIs(nullptr);
    throw;
  }
}

void orphan(const PtrInterface& owner, PtrInterface& object) {
  auto* const child = dynamic_cast<Entity*>(&object);
  if (child && child->parent() == &owner) child->parentIs(nullptr);
}

void retire(PtrInterface& object) {
  if (!dynamic_cast<Entity*>(&object)) object.hasNotificationActiveIs(false);
}

}  // namespace Kel::Kit
