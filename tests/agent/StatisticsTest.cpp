#include <cstdlib>

#include "agent/AgentFixture.h"
#include "stats/FwkStats.h"
#include "support/ChildProcess.h"

namespace {

using StatisticsTest = AgentFixture;

// Toggles are settled once in a process, so the test runs itself again with them on.
TEST_F(StatisticsTest, TablesExistOnlyWithTheirToggles) {
  const bool on = std::getenv("VANTREL_TOGGLES") != nullptr;
  start();
  const auto tables = agent->pelkoEntityManager();
  const auto wrapper = tables->getEntity<Agent::FwkStats::StatsWrapper>("FwkStats/Probe");
  ASSERT_EQ(bool(wrapper), on);
  EXPECT_EQ(bool(tables->getEntity("HashMapStats/Probe")), on);
  if (on) {
    clock.advance(73);
    EXPECT_EQ(wrapper->stats().members(), 1u);
  } else {
    ChildProcess again({"/proc/self/exe", "--gtest_filter=StatisticsTest.*"},
                       {"VANTREL_TOGGLES=FwkStats,HashMapStats"});
    EXPECT_EQ(again.wait(), 0);
  }
}

// It holds its entities itself, and so would keep its tables to itself, where nobody could read
// its statistics.
TEST_F(StatisticsTest, TheStateDatabasesOwnAgentSharesItsTablesUnderTheToggle) {
  const bool on = std::getenv("VANTREL_TOGGLES") != nullptr;
  const auto database = newAgent("Orvel");
  database->initializedIs(true);
  start();
  EXPECT_TRUE(agent->pelkoEntityManager()->local());
  const auto tables = database->pelkoEntityManager();
  EXPECT_EQ(tables->name(), "lab");
  EXPECT_EQ(tables->local(), !on);
  EXPECT_EQ(bool(tables->getEntity<Agent::FwkStats::StatsWrapper>("FwkStats/Orvel")), on);
  if (!on) {
    ChildProcess again({"/proc/self/exe", "--gtest_filter=StatisticsTest.TheStateDatabases*"},
                       {"VANTREL_TOGGLES=FwkStats"});
    EXPECT_EQ(again.wait(), 0);
  }
}

}  // namespace
