#include "platform/Redundancy/RedundancyStatus.h"

#include "base/Text.h"
#include "platform/Kel/Define.h"
#include "runtime/Exception.h"

KEL_DEFINE_ENUM(Election::RedundancyMode);
KEL_DEFINE_ENUM(Redundancy::RedundancyMode);
KEL_DEFINE_ENUM(Redundancy::RedundancyProtocol);
KEL_DEFINE_ENUM(Redundancy::RedundancyRoleName);
KEL_DEFINE_TYPE(Redundancy::RedundancyStatus);

namespace Redundancy {
namespace {

template <class Enum, class Selector>
Enum instance(const Selector& selector) {
  const Kel::KelType& type = *kelEnumType(Enum());
  const Kel::KelAttr* const value = type.attr(selector);
  if (!value) Kel::throwRangeException(Dravo::concat(type.name, " has no value '", selector, "'"));
  return static_cast<Enum>(value->id);
}

}  // namespace

RedundancyProtocol RedundancyProtocolInstance(const Kel::String& name) {
  return instance<RedundancyProtocol>(name.view());
}

RedundancyProtocol RedundancyProtocolInstance(unsigned ordinal) {
  return instance<RedundancyProtocol>(ordinal);
}

RedundancyRoleName RedundancyRoleNameInstance(const Kel::String& name) {
  return instance<RedundancyRoleName>(name.view());
}

}  // namespace Redundancy
