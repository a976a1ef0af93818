#include "plugin/AgentPluginLoader.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "base/File.h"
#include "runtime/Exception.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace Agent::Plugin {
namespace {

class Plugins : public testing::Test {
 protected:
  Plugins() {
    std::filesystem::create_directories(base_ / "AgentPlugin/Network");
    std::filesystem::create_symlink(SAMPLE_PLUGIN, base_ / "AgentPlugin/Network/sample.so");
    Dravo::writeFile(base_ / "AgentPlugin/Network/broken.so", "not a shared object");
  }

  void load(const char* group, const char* wanted = "") {
    loaderFactory()->loadPluginGroup("AgentPlugin", group, context_, wanted, "");
  }

  TempDir base_;
  ScopedEnv pluginPath_{"VANTREL_PLUGIN_PATH", base_.path()};
  Kel::Ptr<Context> context_ = contextFactory();
};

TEST_F(Plugins, TheWantedOnesOfAGroupRunWithTheContext) {
  context_->agentNameIs("A");
  load("System");
  load("Network", "broken,absent");
  EXPECT_FALSE(context_->agentPluginRoot(Network));

  load("Network");
  EXPECT_TRUE(context_->agentPluginRoot(Network));
  EXPECT_EQ(context_->agentName(), "A in Network");
  EXPECT_EQ(DefaultPluginLoader().context(), nullptr);
}

TEST_F(Plugins, AFailingPluginLeavesNoContextBehind) {
  context_->agentNameIs("Unlucky");
  EXPECT_THROW(load("Network"), std::runtime_error);
  EXPECT_EQ(DefaultPluginLoader().context(), nullptr);
  EXPECT_EQ(DefaultPluginLoader().group(), "");
}

TEST_F(Plugins, AContextRefusesWhatIsMissing) {
  EXPECT_THROW(context_->agentPluginRootIs(nullptr), Kel::RangeException);
  EXPECT_EQ(context_->sysname(), "");
  EXPECT_THROW(context_->sysnameIs("lab"), Dravo::AssertException);
  EXPECT_THROW(agentPluginRootFactory(System)->init(context_), Dravo::AssertException);
}

}  // namespace
}  // namespace Agent::Plugin
