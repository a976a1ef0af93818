/*
 * Checks the filtered copy of a redundancy status that a manager keeps in step with its source.
 * The tests write to the source, switch the entity manager's read-only flag or a stage's
 * independence, and then read the copy. Plain values pass straight through, while reached stages,
 * and an active mode that comes after them, wait until the entity manager is writable. The manager
 * is built only in filter(), so what the source holds before that call tests the first fill, and
 * what changes after it tests the following.
 */
#include "redundancy/RedundancyStatusManager.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "redundancy/RedundancyStatusSm.h"

namespace Redundancy::Agent {
namespace {

using testing::ElementsAre;

// Both callbacks append to one vector, so a test can check the order of stage and mode changes
// against each other.
struct Journal : RedundancyStatus::NotifieeConst {
  explicit Journal(const Kel::Ptr<RedundancyStatus>& status) {
    notifierIs(status);
    isRegisteredNotifieeIs(true);
  }
  void onMode() override { changes.push_back("mode"); }
  void onSwitchoverStage(const Kel::String& stage) override {
    changes.push_back(stage.stdString());
  }

  std::vector<std::string> changes;
};

class FilteredStatusTest : public testing::Test {
 protected:
  void filter() {
    manager = redundancyStatusManagerFactory(entityManager, source);
    filtered = manager->filteredStatus();
  }

  Kel::Ptr<Orvel::EntityManager> entityManager = Kel::allocate<Orvel::EntityManager>("em");
  Kel::Ptr<RedundancyStatus> source = Kel::allocate<RedundancyStatus>("status");
  Kel::Ptr<RedundancyStatusManager> manager;
  Kel::Ptr<RedundancyStatus> filtered;
};

TEST_F(FilteredStatusTest, IsFilledAtOnceAndFollowsThePlainValuesEvenWhileReadOnly) {
  source->modeIs(redundancyModeActive);
  source->switchoverStageIs("stage", true);
  source->activeCellIdIs(2);
  filter();
  EXPECT_EQ(filtered->parent(), manager.get());
  EXPECT_EQ(filtered->mode(), redundancyModeActive);
  EXPECT_TRUE(filtered->switchoverStage("stage"));
  EXPECT_EQ(filtered->activeCellId(), 2u);

  // Turning read-only on later does not take back an active mode that has already passed.
  entityManager->locallyReadOnlyIs(true);
  EXPECT_EQ(filtered->mode(), redundancyModeActive);
  source->protocolIs(redundancyProtocolSso);
  EXPECT_EQ(filtered->protocol(), redundancyProtocolSso);
  source->hwModeIs(Election::RedundancyMode(1));
  EXPECT_EQ(filtered->hwMode(), source->hwMode());
  source->activeCellIdIs(1);
  EXPECT_EQ(filtered->activeCellId(), 1u);
  source->peerModeIs(Election::RedundancyMode(2));
  EXPECT_EQ(filtered->peerMode(), source->peerMode());
  source->peerActiveIs(true);
  EXPECT_TRUE(filtered->peerActive());
  source->initializedIs(true);
  EXPECT_TRUE(filtered->initialized());
  source->modeIs(redundancyModeStandby);
  EXPECT_EQ(filtered->mode(), redundancyModeStandby);
  source->switchoverStageIs("stage", false);
  // A stage that is set back to false loses its entry in the copy; it is not kept there as false.
  EXPECT_FALSE(filtered->switchoverStageHas("stage"));
}

TEST_F(FilteredStatusTest, HoldsBackReachedStagesAndThenTheActiveModeUntilWritable) {
  entityManager->locallyReadOnlyIs(true);
  source->modeIs(redundancyModeSwitchover);
  source->switchoverStageIs("reached", true);
  source->switchoverStageIs("unreached", false);
  filter();
  // The stage "reached" is still waiting, so the active mode has to wait behind it and the copy
  // stays at the switchover mode it was filled with.
  source->modeIs(redundancyModeActive);
  EXPECT_EQ(filtered->mode(), redundancyModeSwitchover);
  EXPECT_EQ(filtered->switchoverStage().size(), 0u);

  // Registered only now, so the journal holds just what the release itself causes.
  Journal journal(filtered);
  entityManager->locallyReadOnlyIs(false);
  // The stage comes before the mode, so nobody sees the copy active with the stage still missing.
  // "unreached" causes no call.
  EXPECT_THAT(journal.changes, ElementsAre("reached", "mode"));
  EXPECT_EQ(filtered->mode(), redundancyModeActive);
}

TEST_F(FilteredStatusTest, AnIndependentStagePassesAtOnceAndIsNotTakenBack) {
  entityManager->locallyReadOnlyIs(true);
  filter();
  source->switchoverStageIs("early", true);
  // The flag's value counts, not its presence: an entry of false still holds the stage back.
  manager->orvelIndependentIs("early", false);
  EXPECT_FALSE(filtered->switchoverStage("early"));
  manager->orvelIndependentIs("early", true);
  EXPECT_TRUE(filtered->switchoverStage("early"));
  manager->orvelIndependentDel("early");
  EXPECT_TRUE(filtered->switchoverStage("early"));

  manager->orvelIndependentIs("late", true);
  EXPECT_FALSE(filtered->switchoverStage("late"));
  source->switchoverStageIs("late", true);
  EXPECT_TRUE(filtered->switchoverStage("late"));

  manager = nullptr;
  source->switchoverStageDel("late");
  EXPECT_TRUE(filtered->switchoverStage("late")) << "a copy without its manager stands still";
  EXPECT_EQ(filtered->parent(), nullptr);
}

}  // namespace
}  // namespace Redundancy::Agent
