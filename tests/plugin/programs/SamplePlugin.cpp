#include <stdexcept>

#include "plugin/AgentPluginLoader.h"

extern "C" void vantrelPlugin(Agent::Plugin::Context* context) {
  using namespace Agent::Plugin;
  if (context->agentName() == "Unlucky") throw std::runtime_error("the plugin fails");
  context->agentPluginRootIs(agentPluginRootFactory(Network));
  context->agentNameIs(context->agentName() + " in " + DefaultPluginLoader().group());
}
