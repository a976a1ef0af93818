// An agent's local entities, and the plugins that serve them.

#include "agent/CAgent.h"
#include "agent/Trace.h"
#include "base/Assert.h"
#include "platform/Cell/Cell.h"
#include "plugin/AgentPluginLoader.h"

namespace Vantrel {
namespace {

using enum Agent::Plugin::AgentPluginType;

// With `inLocalCell` set, the entry stands for the path that Cell::path() builds from it, not for
// the text in the table.
struct ServedPath {
  const char* path;
  Agent::Plugin::AgentPluginType group;
  bool inLocalCell = false;
};

constexpr ServedPath kServedPaths[] = {
    {"system/config", System},
    {"system/status", System},
    {"system/clock/config", System},
    {"system/clock/status", System},
    {"system/host/config", System},
    {"system/host/status", System},
    {"system/user/config", System},
    {"system/user/status", System},
    {.path = "process/config", .group = System, .inLocalCell = true},
    {.path = "process/status", .group = System, .inLocalCell = true},
    {"network/config", Network},
    {"network/status", Network},
    {"hardware/inventory", Hardware},
};

}  // namespace

// Compares whole paths, so a path below an entry, such as "system/config/x", has no group. The
// name returned is the one that localEntitiesCreatedIs() hands to the plugin loader.
Kel::String CAgent::getAgentPluginGroup(const Kel::String& path) const {
  AGENT_TRACE(5, "Kel::String Vantrel::CAgent::getAgentPluginGroup(Kel::String) ", path);
  for (const ServedPath& served : kServedPaths) {
    if (path == (served.inLocalCell ? Cell::path(served.path, 0) : Kel::String(served.path))) {
      return valueToStrep(served.group);
    }
  }
  DRAVO_FAIL("no plugin group serves the path ", path);
}

Kel::Ptr<Kel::Entity> CAgent::createLocalEntity(const Kel::String& name,
                                                const Kel::String& typeName,
                                                const Kel::String& path) {
  AGENT_TRACE(5,
              "Kel::Entity::Ptr Vantrel::CAgent::createLocalEntity(Kel::String, Kel::String, "
              "Kel::String) path ",
              path, " name: ", name, " typeName: ", typeName);
  Kel::Ptr<Kel::Entity> entity = entityManager()->doCreateEntity(path, typeName, "w", true);
  // The value says whether the path has been dealt with by localEntitiesCreatedIs(). A path
  // already known keeps its value, so a second entity at a served path causes no further load.
  if (!localEntityColHas(path)) localEntityColIs(path, false);
  return entity;
}

void CAgent::localEntitiesCreatedIs(bool created) {
  const char* const signature = "void Vantrel::CAgent::localEntitiesCreatedIs(bool)";
  AGENT_TRACE(5, signature, " ", created);
  if (!created) return;
  // Both objects are made in handleInitialized(), so this can't be called from doPreInit().
  DRAVO_ASSERT(agentPluginLoader() && agentPluginContext(), "the agent is not initialized yet");

  // Cleared for each call, so a group is loaded once per call and not once for good. If
  // "system/config" and "system/status" are both new, System is loaded once; if
  // "system/clock/config" is added later, the next call loads System again.
  agentPluginLoadedDelAll();
  agentPluginContext()->agentNameIs(agentOrvelName());
  agentPluginContext()->entityManagerIs(entityManager());
  for (const auto& entry : localEntityCol()) {
    // A copy: a plugin may add local entities, which moves the entries.
    const Kel::String path = entry.key;
    const Kel::String group = getAgentPluginGroup(path);
    if (!localEntityCol(path) && !agentPluginLoaded(group)) {
      agentPluginLoadedIs(group, true);
      AGENT_TRACE(5, signature, " Loading plugin group ", group);
      agentPluginLoader()->loadPluginGroup("AgentPlugin", group, agentPluginContext(), "", "");
    }
    // Also reached when another path has just loaded the group, so that the next call passes over
    // this path too.
    localEntityColIs(path, true);
  }
}

}  // namespace Vantrel
