// What an agent publishes of itself, read from its tables by another process.

#include <gmock/gmock.h>

#include "entities/AgentAllocTrack.h"
#include "platform/KelPelko/EntityManager.h"
#include "platform/Pelko/RootPath.h"
#include "stats/FwkStats.h"
#include "stats/HashMapStats.h"
#include "system/SystemFixture.h"

namespace {

namespace Fwk = Agent::FwkStats;
namespace Maps = Agent::HashMapStats;

constexpr char kToggles[] = "VANTREL_TOGGLES=FwkStats,HashMapStats";

class AgentStatisticsTest : public SystemFixture {
 protected:
  /// A table of the agent "Test", as any process may follow it.
  template <class T>
  Kel::Ptr<T> table(const char* path) {
    tables->doMount(path, T::_kelType.name, KelPelko::MountInfo(KelPelko::KelPelkoType::reader));
    return tables->getEntity<T>(path);
  }

  /// Whether the table's writer has ever made its files.
  static bool written(const std::string& tableName) {
    return Pelko::RootPath(Dravo::Platform::getDebugHandler("Test"), tableName, false)
        .hasFile("slots");
  }

  const Kel::Ptr<KelPelko::EntityManager> tables =
      KelPelko::getEntityManager(Orvel::kDefaultSysname, false);
};

TEST_F(AgentStatisticsTest, AnotherProcessReadsTheTrueFiguresOfALiveAgent) {
  constexpr U32 kEntries = 1000;
  client.mount<Agent::GlobalConfigDir>("test/data", "wc");
  ChildProcess agent = startAgent({"--read", Dravo::concat("--stats=", kEntries)}, {kToggles});
  const auto fwk = table<Fwk::StatsWrapper>("FwkStats/Test");
  const auto maps = table<Maps::HashMapStats>("HashMapStats/Test");
  ASSERT_TRUE(prints(agent, "Test measures itself"));

  bool found = false;
  const auto entry = [&] { return fwk->stats().safeLookup(0, found); };
  ASSERT_TRUE(runUntil([&] { return entry().maxActivityName().text() == "SlowWork"; }));
  const U64 turns = entry().activityMgrLoopCounter();
  EXPECT_TRUE(runUntil([&] { return entry().activityMgrLoopCounter() > turns; }));
  EXPECT_GE(entry().maxActivityTime(), entry().avgActivityTime());

  const Fwk::StatsEntry mounts = entry();
  EXPECT_GE(mounts.mountCompleteCount(), 1u);
  EXPECT_GE(mounts.mountRequestCount(), mounts.mountCompleteCount());
  EXPECT_GT(mounts.maxMountStatTime(), 0);
  EXPECT_NE(mounts.maxMountStatPeerName().text(), "");
  using testing::StartsWith;
  EXPECT_THAT(mounts.maxMountStatMountName().text().stdString(),
              testing::AnyOf(StartsWith("agent/"), StartsWith("cell"), StartsWith("redundancy/"),
                             testing::Eq("test/data")));

  // The mounts that the agent serves are its own socket's.
  const auto test = status();
  ASSERT_TRUE(runUntil([&] { return test->ready(); }));
  OrvelClient peer(Orvel::kDefaultSysname, test->agentSockName());
  peer.mount<Agent::AllocTrack>("Agent2Agent/allocTrack");
  EXPECT_TRUE(runUntil([&] { return entry().mountRemoteCompleteCount() == 1; }));
  EXPECT_EQ(entry().mountRemoteRequestCount(), 1u);
  EXPECT_EQ(entry().maxRemoteMountStatMountName().text(), "Agent2Agent/allocTrack");

  // The agent's map of known size is the only one of its type.
  const auto& buckets = maps->buckets();
  EXPECT_TRUE(runUntil([&] {
    for (std::decay_t<decltype(buckets)>::IteratorConst type(&buckets); type; ++type) {
      if (!type->typeName().view().starts_with("Kel::HashMap2018<unsigned short, short")) continue;
      U32 entries = 0;
      for (const U32 figure : type->distribution()) entries += (figure >> 20) * (figure & 0xfffff);
      return entries == kEntries && type->key() == type->typeName().hash();
    }
    return false;
  }));
}

TEST_F(AgentStatisticsTest, WithoutTheTogglesThereAreNoTables) {
  ChildProcess agent = startAgent({"--stats=10"});
  const auto fwk = table<Fwk::StatsWrapper>("FwkStats/Test");
  const auto maps = table<Maps::HashMapStats>("HashMapStats/Test");
  ASSERT_TRUE(prints(agent, "Test measures itself"));
  runPending();
  EXPECT_EQ(fwk->stats().mountStatus(), 0);
  EXPECT_FALSE(written(fwk->stats().name()));
  EXPECT_FALSE(written(maps->buckets().name()));

  agent.kill();
  ChildProcess measured = startAgent({"--stats=10"}, {kToggles});
  ASSERT_TRUE(prints(measured, "Test measures itself"));
  EXPECT_TRUE(written(fwk->stats().name()));
  EXPECT_TRUE(written(maps->buckets().name()));
}

}  // namespace
