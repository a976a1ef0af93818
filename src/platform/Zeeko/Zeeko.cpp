#include "platform/Zeeko/Zeeko.h"

#include "base/Immortal.h"

namespace Zeeko {
namespace {

struct Registry {
  std::map<std::string, Writer> writers;
  std::string defaultName;
  bool enabled = true;
  U64 unreadCell = 0;
};

Registry& registry() { return Dravo::immortal<Registry>(); }

}  // namespace

U64* Writer::counter(std::string_view name) {
  return registry().enabled ? &counters_[std::string(name)] : &registry().unreadCell;
}

void defaultZeekoNameIs(std::string_view name) { registry().defaultName = name; }

Writer& writer() { return writer(registry().defaultName); }

Writer& writer(std::string_view name) { return registry().writers[std::string(name)]; }

void enabledIs(bool enabled) { registry().enabled = enabled; }

}  // namespace Zeeko
