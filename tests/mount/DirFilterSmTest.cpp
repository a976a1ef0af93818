/*
 * Drives the directory filter, which goes through its configured keys when it is created and, as
 * its flags say, deletes each key's entity and creates a new one. The keys configured by then are
 * pending until their entities are complete; when none is left the status turns ready and stays
 * so. A Filler holds entities back until a test completes them, and Arrivals calls back from
 * inside the directory while the filter is at work. Keys configured later are handled only when a
 * test calls handleConfig(), and they do not count towards ready.
 */
#include "mount/DirFilterSm.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <gmock/gmock.h>

#include "entities/AgentStatus.h"
#include "mount/MountSyncSm.h"
#include "support/Filler.h"
#include "support/TraceCapture.h"

namespace Agent {
namespace {

using Kel::Dir;

// Without a Filler on the directory its entities count as complete at once, so a filter over it
// can be ready as soon as it is created.
Kel::Ptr<Dir> dirWith(const std::vector<Kel::Name>& names) {
  const auto dir = Kel::allocate<Dir>("filtered");
  for (const Kel::Name& name : names) dir->entryIs(Agent::statusFactory(name));
  return dir;
}

Kel::Name keyOf(char name) { return std::string(1, name); }

TEST(DirFilterSm, IsReadyAtTheLastOfItsEntitiesWhateverTheOrder) {
  // Has to start in sorted order, since std::next_permutation() stops at the last ordering; from
  // "abc" it goes through all six.
  std::string order = "abc";
  do {
    SCOPED_TRACE(order);
    const auto dir = dirWith({"a", "b", "c"});
    // Holding the old entity keeps its address in use, so the new one cannot get the same address
    // and look unreplaced.
    const auto old = dir->entityRef("a");
    // Has to be there before the filter creates its entities, or they would be complete at once
    // and ready would not wait for them.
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
      // Checked before each completion, so the last check is made with just one entity pending.
      EXPECT_FALSE(status->ready());
      filler.complete(keyOf(name));
    }
    EXPECT_TRUE(status->ready());

    // Even a key that becomes pending again must not take ready back.
    filter->entryStatus()->pendingIs("again", true);
    EXPECT_TRUE(status->ready());
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(DirFilterSm, DeletesAndCreatesAsToldAndOnAStandbyOnlyWhatMayGo) {
  enum Fate { kSame, kReplaced, kGone };
  // On a standby only an entity with deleteOnStandby may be deleted: with true, true, true "kept"
  // stays the same object and "dropped" is replaced. Creation does not replace what is there, so
  // with false, true, false both stay the same.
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
    // Holds references and not bare addresses, for the same reason as `old` in the test above.
    std::map<Kel::Name, Kel::Ptr<Kel::Entity>> before;
    const auto config = dirFilterConfigFactory();
    for (const auto& [name, fate] : expected) {
      before[name] = dir->entityRef(name);
      // The last argument is deleteOnStandby, which is set for "dropped" alone.
      config->configIs(name, dir, name, "Agent::Status", name == "dropped");
    }

    const auto status = dirFilterStatusFactory();
    const auto filter =
        DirFilterSm::DirFilterSmIs(config, status, test.doDelete, test.doCreate, test.isStandby);
    EXPECT_TRUE(status->ready());
    std::map<Kel::Name, Kel::Ptr<Kel::Entity>> after;
    for (const auto& [name, fate] : expected) {
      after[name] = dir->entityRef(name);
      // This check tells an untouched entity from a changed one; the next tells a deleted one from
      // a replaced one, as both differ from the entity before.
      EXPECT_EQ(after[name] == before[name], fate == kSame) << name;
      EXPECT_EQ(after[name] == nullptr, fate == kGone) << name;
    }

    // Each key is deleted and created once.
    filter->handleConfig();
    // Handles all keys once more and then one by name. A second deletion or creation would put
    // another object, or none, in place of the one in `after`.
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
  // The entity is created, but the filler does not complete it. Ready has to come from "early"
  // alone.
  filter->handleConfig("late");
  EXPECT_TRUE(dir->entityRef("late"));
  filler.complete("early");
  EXPECT_TRUE(status->ready());

  dir->entryIs(Agent::statusFactory("other"));
  // "other" is in the directory but not in the configuration, so the filter must neither hand it
  // out, delete it nor replace it.
  EXPECT_FALSE(filter->entityIs("other"));
  filter->entityDel("other");
  filter->handleConfig("other");
  EXPECT_TRUE(dir->entityRef("other"));
  // The directory holds "early", "late" and "other", while only the two configured keys have an
  // entry state machine.
  EXPECT_EQ(dir->entry().size(), 3);
  EXPECT_EQ(filter->entrySm().size(), 2);

  // Without a pending set there is nothing to count.
  filter->entryStatusDel();
  filter->handlePending();
  EXPECT_TRUE(status->ready());
}

/// Calls `then` for each entity that comes into a directory, as an agent that watches it might.
class Arrivals : public Kel::Dir::NotifieeConst {
 public:
  explicit Arrivals(const Kel::Ptr<Dir>& dir) {
    isRegisteredNotifieeIs(true);
    notifierIs(dir);
  }
  ~Arrivals() override { notifierIs(nullptr); }

  std::function<void(const Kel::Name&)> then;
  int count = 0;

 private:
  // Also called when an entity leaves; the directory then has nothing under that name, so only
  // arrivals are counted. The count goes up before `then` runs and so includes arrivals caused by
  // the callback itself.
  void onEntry(const Kel::Name& name) override {
    if (!notifier()->entry(name)) return;
    ++count;
    if (then) then(name);
  }
};

TEST(DirFilterSm, DeletesAndCreatesAKeyOnceWhenItsDirectoryCallsBackIntoIt) {
  const auto dir = dirWith({"late"});
  const auto config = dirFilterConfigFactory();
  // The configuration is still empty, so the filter leaves the "late" already in the directory
  // alone until handleConfig("late") below.
  const auto filter =
      DirFilterSm::DirFilterSmIs(config, dirFilterStatusFactory(), true, true, false);
  Arrivals arrivals(dir);
  bool busy = false;
  arrivals.then = [&](const Kel::Name&) {
    // std::exchange() returns the old value: the first arrival sets the flag and calls into the
    // filter, and an arrival caused by that call returns here. A filter that created the key again
    // would thus show up as a count of 2 and not as endless recursion.
    if (std::exchange(busy, true)) return;
    filter->handleConfig();
    busy = false;
  };

  config->configIs("late", dir, "late", "Agent::Status", false);
  EXPECT_NO_THROW(filter->handleConfig("late"));
  EXPECT_EQ(arrivals.count, 1);
  ASSERT_TRUE(filter->entrySm("late"));
  // The state machine must watch the entity now in the directory, not one that has been replaced.
  EXPECT_EQ(filter->entrySm("late")->entry()->ptr(), dir->entityRef("late"));
}

TEST(DirFilterSm, HandlesOnlyTheKeysThatAreStillConfiguredWhenTheirTurnComes) {
  const auto dir = dirWith({});
  const auto config = dirFilterConfigFactory();
  for (const Kel::Name key : {"a", "b", "c"})
    config->configIs(key, dir, key, "Agent::Status", false);
  Arrivals arrivals(dir);
  // Runs while the filter is still going through its keys. Whichever key is created first takes
  // the other two out of the configuration, so the test does not depend on the order of the keys.
  arrivals.then = [&](const Kel::Name& first) {
    for (const Kel::Name key : {"a", "b", "c"}) {
      if (key != first) config->configDel(key);
    }
  };

  const TraceCapture trace("DirFilterSm/0");
  const auto status = dirFilterStatusFactory();
  const auto filter = DirFilterSm::DirFilterSmIs(config, status, true, true, false);
  // The text includes "key: ", so the line for the pass over all keys is not counted.
  EXPECT_EQ(trace.count("DirFilterSm::handleConfig key: "), 1);
  EXPECT_EQ(arrivals.count, 1);
  EXPECT_EQ(filter->entrySm().size(), 1);
  // The keys taken out were pending, and stay so.
  EXPECT_FALSE(status->ready());
}

TEST(DirFilterSm, TracesEachStepInItsOrderAndSoDoesTheSynchroniser) {
  const auto dir = dirWith({"k"});
  const Filler filler(dir);
  const auto config = dirFilterConfigFactory();
  // With deleteOnStandby set, "k" is deleted and created although the filter below runs as a
  // standby, so both steps appear in the trace.
  config->configIs("k", dir, "k", "Agent::Status", true);
  const auto idle = dirFilterConfigFactory();
  idle->configIs("n", dir, "n", "Agent::Status", false);
  const auto status = dirFilterStatusFactory();
  const auto mounter = Kel::allocate<Orvel::Mounter>();

  const TraceCapture trace("DirFilterSm/0");
  const auto filter = DirFilterSm::DirFilterSmIs(config, status, true, true, true);
  const auto sync =
      MountSyncSm::MountSyncSmIs(mounter.get(), status, Orvel::mountSuccess(), nullptr);
  // Completing the entity empties the pending set and makes the status ready, which the
  // synchroniser hears of in the same chain of calls: its second handleDirFilterStatus() comes
  // right after "pending: 0".
  filler.complete("k");
  // Nothing is created and "n" is not in the directory, so the entry state machine finds no entity
  // and the key stops being pending at once. The filter is dropped right away, as its trace is all
  // that is wanted.
  DirFilterSm::DirFilterSmIs(idle, dirFilterStatusFactory(), false, false, false);
  const std::vector<std::string> expected = {
      "DirFilterSm::handleInitialized",
      "DirFilterSm::initPendingStatus",
      "DirFilterSm::handleConfig",
      "DirFilterSm::handleConfig key: k isStandby: 1",
      "DirFilterSm::entityDel key: k",
      "DirFilterSm::entityIs key: k",
      "DirFilterEntrySm::handleInitialized",
      "DirFilterEntrySm::handleStatus status: statusPending",
      "DirFilterSm::handlePending pending: 1",
      "void Agent::MountSyncSm::handleInitialized()",
      "void Agent::MountSyncSm::handleDirFilterStatus()",
      "DirFilterEntrySm::handleStatus status: statusComplete",
      "DirFilterSm::handlePending pending: 0",
      "void Agent::MountSyncSm::handleDirFilterStatus()",
      // The idle filter, which has no entity to wait for.
      "DirFilterSm::handleInitialized",
      "DirFilterSm::initPendingStatus",
      "DirFilterSm::handleConfig",
      "DirFilterSm::handleConfig key: n isStandby: 0",
      "DirFilterEntrySm::handleInitialized",
      "DirFilterEntrySm::handleStatus no entry ",
      "DirFilterSm::handlePending pending: 0",
      "DirFilterSm::handlePending pending: 0",
  };
  EXPECT_EQ(trace.messages("DirFilterSm", 0), expected);
  EXPECT_TRUE(sync->notified());
}

}  // namespace
}  // namespace Agent
