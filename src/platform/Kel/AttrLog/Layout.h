#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Kel/KelType.h"

namespace Kel::NboAttrLog {

/// How the entities of one type travel, as derived from its descriptor.
struct Layout {
  enum class Shape {
    kScalar,
    kSyncRound,  // A scalar that never overtakes an earlier change.
    kString,
    kReference,  // A pointer to an entity.
    kValues,     // A collection of plain values.
    kMembers,    // A collection of entities that the owner creates.
    kEntries,    // A directory's entries.
  };
  struct Attr {
    const KelAttr* attr;
    Shape shape;
  };

  static const Layout& of(const KelType& type);

  std::vector<Attr> attrs;  // By rising id.
  std::string obstacle;     // Why the type cannot travel; empty if it can.
};

/// `object` if it is an entity that can travel, else null.
Entity* ifItTravels(PtrInterface* object);

/// A new entity for a peer. Raises ProtocolException unless the type is known and can travel.
Ptr<Entity> newEntityForPeer(std::string_view typeName, const Name& name);

}  // namespace Kel::NboAttrLog
