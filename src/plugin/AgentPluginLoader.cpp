#include "plugin/AgentPluginLoader.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "runtime/Exception.h"

KEL_DEFINE_TYPE(Agent::Plugin::Loader);
KEL_DEFINE_ENUM(Agent::Plugin::AgentPluginType);
KEL_DEFINE_TYPE(Agent::Plugin::Context);
KEL_DEFINE_TYPE(Agent::Plugin::AgentPluginRoot);

namespace Agent::Plugin {

void AgentPluginRoot::init(const Kel::Ptr<Context>&) {
  DRAVO_FAIL("Must be implemented in derived types");
}

void Context::agentPluginRootIs(const Kel::Ptr<AgentPluginRoot>& root) {
  if (!root)
    throw Kel::RangeException("null parameter for Agent::Plugin::Context::agentPluginRoot");
  agentPluginRootIs(root->agentPluginType(), root);
}

Kel::String Context::sysname() const {
  return entityManager() ? entityManager()->sysname() : Kel::String();
}

void Context::sysnameIs(const Kel::String& name) {
  DRAVO_ASSERT(entityManager());
  entityManager()->sysnameIs(name);
}

::Plugin::Loader<Context>& DefaultPluginLoader() {
  static ::Plugin::Loader<Context> TheAgentPluginLoader("AgentPluginLoader");
  return TheAgentPluginLoader;
}

void Loader::loadPluginGroup(const Kel::String& dirName, const Kel::String& pluginGroup,
                             const Kel::Ptr<Context>& context, const Kel::String& pluginsToLoad,
                             const Kel::String& basePath) {
  DefaultPluginLoader().load(Dravo::concat(dirName, "/", pluginGroup), pluginGroup.stdString(),
                             context.get(), pluginsToLoad.stdString(), basePath.stdString());
}

}  // namespace Agent::Plugin
