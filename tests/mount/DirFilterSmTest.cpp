#include "mount/DirFilterSm.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include <gmock/gmock.h>

#include "entities/AgentStatus.h"
#include "support/Filler.h"

namespace Agent {
namespace {

using Kel::Dir;

Kel::Ptr<Dir> dirWith(const std::vector<Kel::Name>& names) {
  const auto dir = Kel::allocate<Dir>("filtered");
  for (const Kel::Name& name : names) dir->entryIs(Agent::statusFactory(name));
  return dir;
}

Kel::Name keyOf(char name) { return std::string(1, name); }

TEST(DirFilterSm, IsReadyAtTheLastOfItsEntitiesWhateverTheOrder) {
  std::string order = "abc";
  do {
    SCOPED_TRACE(order);
    const auto dir = dirWith({"a", "b", "c"});
    const auto old = dir->entityRef("a");
    const Filler filler(dir);
    const auto config = dirFilterConfigFactory();
    for (const char name : order)
      config->configIs(keyOf(name), dir, keyOf(name), "Agent::Status", false);
    // One whose entry is complete at once.
    config->configIs("now", dirWith({}), "now", "Agent::Status", false);

    const auto status = dirFilterStatusFactory();
    const auto filter = DirFilterSm::DirFilterSmIs(config, status, true, true, false);
    EXPECT_NE(dir->entityRef("a"), old);
    EXPECT_TRUE(dir->entityRef<Agent::Status>("a"));
    for (const char name : order) {
      EXPECT_FALSE(status->ready());
      filler.complete(keyOf(name));
    }
    EXPECT_TRUE(status->ready());

    filter->entryStatus()->pendingIs("again", true);
    EXPECT_TRUE(status->ready());
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(DirFilterSm, DeletesAndCreatesAsToldAndOnAStandbyOnlyWhatMayGo) {
  enum Fate { kSame, kReplaced, kGone };
  const struct {
    bool doDelete, doCreate, isStandby;
    Fate kept, dropped;  // Configured without and with deleteOnStandby.
  } cases[] = {
      {true, true, false, kReplaced, kReplaced}, {true, true, true, kSame, kReplaced},
      {true, false, false, kGone, kGone},        {true, false, true, kSame, kGone},
      {false, true, false, kSame, kSame},        {false, false, true, kSame, kSame},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.doDelete << test.doCreate << test.isStandby);
    const auto dir = dirWith({"kept", "dropped"});
    const std::map<Kel::Name, Fate> expected = {{"kept", test.kept}, {"dropped", test.dropped}};
    std::map<Kel::Name, Kel::Ptr<Kel::Entity>> before;
    const auto config = dirFilterConfigFactory();
    for (const auto& [name, fate] : expected) {
      before[name] = dir->entityRef(name);
      config->configIs(name, dir, name, "Agent::Status", name == "dropped");
    }

    const auto status = dirFilterStatusFactory();
    const auto filter =
        DirFilterSm::DirFilterSmIs(config, status, test.doDelete, test.doCreate, test.isStandby);
    EXPECT_TRUE(status->ready());
    std::map<Kel::Name, Kel::Ptr<Kel::Entity>> after;
    for (const auto& [name, fate] : expected) {
      after[name] = dir->entityRef(name);
      EXPECT_EQ(after[name] == before[name], fate == kSame) << name;
      EXPECT_EQ(after[name] == nullptr, fate == kGone) << name;
    }

    // Each key is deleted and created once.
    filter->handleConfig();
    filter->handleConfig("kept");
    for (const auto& [name, fate] : expected) EXPECT_EQ(dir->entityRef(name), after[name]) << name;
  }
}

TEST(DirFilterSm, KeysHandledLaterNeverHoldReadyBackAndUnconfiguredOnesChangeNothing) {
  const auto dir = dirWith({});
  const Filler filler(dir);
  const auto config = dirFilterConfigFactory();
  config->configIs("early", dir, "early", "Agent::Status", false);
  const auto status = dirFilterStatusFactory();
  const auto filter = DirFilterSm::DirFilterSmIs(config, status, true, true, false);

  config->configIs("late", dir, "late", "Agent::Status", false);
  filter->handleConfig("late");
  EXPECT_TRUE(dir->entityRef("late"));
  filler.complete("early");
  EXPECT_TRUE(status->ready());

  dir->entryIs(Agent::statusFactory("other"));
  EXPECT_FALSE(filter->entityIs("other"));
  filter->entityDel("other");
  filter->handleConfig("other");
  EXPECT_TRUE(dir->entityRef("other"));
  EXPECT_EQ(dir->entry().size(), 3);
  EXPECT_EQ(filter->entrySm().size(), 2);
}

/// Hands the configuration to the filter again whenever an entity comes into the directory, as an
/// agent that watches it might. It does not call itself.
class Rehandler : public Kel::Dir::NotifieeConst {
 public:
  explicit Rehandler(const Kel::Ptr<Dir>& dir) {
    isRegisteredNotifieeIs(true);
    notifierIs(dir);
  }
  ~Rehandler() override { notifierIs(nullptr); }

  Kel::Ptr<DirFilterSm> filter;
  int arrivals = 0;

 private:
  void onEntry(const Kel::Name& name) override {
    if (!notifier()->entry(name)) return;
    ++arrivals;
    if (!filter || std::exchange(busy_, true)) return;
    filter->handleConfig();
    busy_ = false;
  }

  bool busy_ = false;
};

TEST(DirFilterSm, DeletesAndCreatesAKeyOnceWhenItsDirectoryCallsBackIntoIt) {
  const auto dir = dirWith({"late"});
  const auto config = dirFilterConfigFactory();
  const auto status = dirFilterStatusFactory();
  const auto filter = DirFilterSm::DirFilterSmIs(config, status, true, true, false);
  Rehandler rehandler(dir);
  rehandler.filter = filter;

  config->configIs("late", dir, "late", "Agent::Status", false);
  EXPECT_NO_THROW(filter->handleConfig("late"));
  EXPECT_EQ(rehandler.arrivals, 1);
  ASSERT_TRUE(filter->entrySm("late"));
  EXPECT_EQ(filter->entrySm("late")->entry()->ptr(), dir->entityRef("late"));
  rehandler.filter = nullptr;
}

}  // namespace
}  // namespace Agent
