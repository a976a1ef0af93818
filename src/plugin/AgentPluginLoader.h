// The agent's side of plugins. A plugin (platform/Plugin/Loader.h) gets its agent's Context, and
// keeps what must live on in a root that it adds to the context.

#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Orvel/EntityManager.h"
#include "platform/Plugin/Loader.h"

namespace Agent::Plugin {

class Context;

#define AGENT_PLUGIN_TYPE_VALUES(VALUE) VALUE(System, 0) VALUE(Network, 1) VALUE(Hardware, 2)

/// The plugin groups. Each has a folder of its name.
KEL_ENUM(AgentPluginType, AGENT_PLUGIN_TYPE_VALUES);

#define AGENT_PLUGIN_ROOT_ATTRS(ATTR)                               \
  ATTR(Arg, 130, AgentPluginType, agentPluginType, AgentPluginType) \
  ATTR(Function, 131, init)

/// Base of a plugin's root object.
class AgentPluginRoot : public Kel::PtrInterface {
  KEL_OBJECT(AgentPluginRoot, AGENT_PLUGIN_ROOT_ATTRS)
  KEL_CONSTRUCTOR(agentPluginType)
  explicit AgentPluginRoot(AgentPluginType type) : agentPluginType_(type) {}

  /// Must be overridden.
  virtual void init(const Kel::Ptr<Context>& context);
};

#define AGENT_PLUGIN_CONTEXT_ATTRS(ATTR)                                                       \
  ATTR(Map, 130, AgentPluginType, Kel::Ptr<AgentPluginRoot>, agentPluginRoot, AgentPluginRoot) \
  ATTR(Value, 131, Kel::String, agentName, AgentName)                                          \
  ATTR(Value, 132, Kel::Ptr<Orvel::EntityManager>, entityManager, EntityManager)               \
  ATTR(Derived, 133, sysname)                                                                  \
  ATTR(Value, 134, bool, createAllLocalEntities, CreateAllLocalEntities)

/// What the plugins know of the agent they serve.
class Context : public Kel::PtrInterface {
  KEL_OBJECT(Context, AGENT_PLUGIN_CONTEXT_ATTRS)

  /// Makes `root` the root of its group.
  void agentPluginRootIs(const Kel::Ptr<AgentPluginRoot>& root);

  /// The entity manager's; empty while there is none.
  Kel::String sysname() const;
  void sysnameIs(const Kel::String& name);
};

#define AGENT_PLUGIN_LOADER_ATTRS(ATTR) ATTR(Function, 130, loadPluginGroup)

class Loader : public Kel::PtrInterface {
  KEL_OBJECT(Loader, AGENT_PLUGIN_LOADER_ATTRS)

  /// Loads the folder `dirName`/`pluginGroup`, through the process's one loader.
  void loadPluginGroup(const Kel::String& dirName, const Kel::String& pluginGroup,
                       const Kel::Ptr<Context>& context, const Kel::String& pluginsToLoad,
                       const Kel::String& basePath);
};

::Plugin::Loader<Context>& DefaultPluginLoader();

inline constexpr Kel::Factory<AgentPluginRoot> agentPluginRootFactory;
inline constexpr Kel::Factory<Context> contextFactory;
inline constexpr Kel::Factory<Loader> loaderFactory;

}  // namespace Agent::Plugin
