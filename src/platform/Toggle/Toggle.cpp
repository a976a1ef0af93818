#include "platform/Toggle/Toggle.h"

#include <map>
#include <string>

#include "base/Immortal.h"
#include "base/Settings.h"

namespace {

struct SettledToggles : std::map<std::string, U32> {};

}  // namespace

U32 getToggleState(const char* name, bool atUse) {
  auto& settled = Dravo::immortal<SettledToggles>();
  if (const auto found = settled.find(name); found != settled.end()) return found->second;
  const U32 state = Dravo::Settings::toggleIsOn(name) ? kToggleOn : 0;
  return atUse ? settled[name] = state | kToggleSettled : state;
}
