#include "mount/Configured.h"

#include "base/Text.h"
#include "platform/Kel/KelType.h"
#include "runtime/Exception.h"

namespace Agent {
namespace {

[[noreturn, gnu::cold]] void throwUnknownType(std::string_view helper, std::string_view keyKind,
                                              const Kel::String& key, const Kel::String& typeName) {
  throw Kel::NotFoundException(Dravo::concat(
      helper, ": ", keyKind, " '", key, "' is configured with the unknown type '", typeName, "'"));
}

}  // namespace

void requireKnownType(std::string_view helper, std::string_view keyKind, const Kel::String& key,
                      const Kel::String& typeName) {
  if (!Kel::typeNode(typeName)) throwUnknownType(helper, keyKind, key, typeName);
}

}  // namespace Agent
