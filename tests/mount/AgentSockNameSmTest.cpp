/*
 * Covers how a listening socket's name is built from a system name and an agent's name, and how
 * agents' statuses show it. The name is kept in a singleton that the tests share, and a name
 * already set is taken over by later agents, so it is cleared before each case and after each
 * test.
 */
#include "mount/AgentSockNameSm.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using Vantrel::AgentSockNameSm;

class AgentSockNameSmTest : public testing::Test {
 protected:
  ~AgentSockNameSmTest() override { connections->listenDomainSockIs(""); }

  const Kel::Ptr<Kel::NboAttrLog::ConnectionDir> connections =
      Kel::Entity::singleton<Kel::NboAttrLog::ConnectionDir>();
};

TEST_F(AgentSockNameSmTest, ShortensTheSystemNameFirstAndOnlyWhenItMust) {
  // The limit is 99 characters, 7 of them for "-agent-". 32+7+60 is 99 and fits. 33+7+60 is 100,
  // so the system name drops to 20. 25 and 80 become 20 and 72, again 99 in all.
  const struct {
    std::size_t system, agent, systemKept, agentKept;
  } cases[] = {
      {0, 4, 0, 4}, {32, 60, 32, 60}, {33, 60, 20, 60}, {25, 80, 20, 72}, {10, 95, 10, 82}};

  for (const auto& [system, agent, systemKept, agentKept] : cases) {
    connections->listenDomainSockIs("");
    const auto status = Agent::statusFactory(std::string(agent, 'a'));
    AgentSockNameSm::AgentSockNameSmIs(std::string(system, 's'), status);
    const std::string name = std::string(systemKept, 's') + "-agent-" + std::string(agentKept, 'a');
    EXPECT_EQ(connections->listenDomainSock(), name);
    EXPECT_EQ(status->agentSockName(), name);
  }
}

TEST_F(AgentSockNameSmTest, AllAgentsShowTheFirstOnesSocketAndFollowItsRenaming) {
  const auto first = Agent::statusFactory("First");
  const auto second = Agent::statusFactory("Second");
  auto firstSm = AgentSockNameSm::AgentSockNameSmIs("lab", first);
  const auto secondSm = AgentSockNameSm::AgentSockNameSmIs("lab", second);
  EXPECT_EQ(second->agentSockName(), "lab-agent-First");

  // Without its state machine the first status keeps the old name, while the second follows the
  // change.
  firstSm = nullptr;
  connections->listenDomainSockIs("renamed");
  EXPECT_EQ(first->agentSockName(), "lab-agent-First");
  EXPECT_EQ(second->agentSockName(), "renamed");
}

}  // namespace
