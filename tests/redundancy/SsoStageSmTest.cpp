/*
 * Drives a state machine holder that calls createSm() once its redundancy status allows it. There
 * are two ways in: the named stage is reached during a switchover, which also marks the agent's
 * key complete, or the mode is active, which marks nothing. The tests change the status, whose
 * notifications reach the machine, and read the call count and the agent status. The base class
 * does nothing useful before handleInitialized(), so the derived class calls that itself.
 */
#include "redundancy/SsoStageSm.h"

#include <functional>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Reflection.h"
#include "runtime/Exception.h"

namespace Hooked {

/// Counts its createSm() calls, and may act inside one.
class Creator : public Redundancy::StageSmMgr::SsoStageSm {
  KEL_REACTOR(Creator, KEL_NO_ATTRS)

  Creator(const Kel::Ptr<const Redundancy::RedundancyStatus>& status,
          const Kel::Ptr<Stage::AgentStatus>& agentStatus, const Stage::AgentStatusKey& key,
          const Kel::String& stageName, std::function<void()> action = {})
      : SsoStageSm(status, agentStatus, key, stageName), action_(std::move(action)) {
    // Called here and not in the base constructor because createSm() may run at once. Only in this
    // body do virtual calls reach Creator's overrides, with action_ already set.
    handleInitialized();
  }

  void createSm() override {
    // Counted before the action runs, so a call that throws is counted too.
    ++created;
    if (action_) action_();
  }

  void redundancyStatusIs(const Kel::Ptr<const Redundancy::RedundancyStatus>& status) override {
    ++statusChanges;
    SsoStageSm::redundancyStatusIs(status);
  }
  Kel::Ptr<const Redundancy::RedundancyStatus> redundancyStatusDel() override {
    ++statusChanges;
    return SsoStageSm::redundancyStatusDel();
  }

  int created = 0;
  int statusChanges = 0;

 private:
  std::function<void()> action_;
};

}  // namespace Hooked

KEL_DEFINE_TYPE(Hooked::Creator);

namespace Redundancy::StageSmMgr {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

const Kel::String kStage = StageSmMgrConstants::cardPowerSwitchoverStageName();

class SsoStageTest : public testing::Test {
 protected:
  // Machines made in one test share the status, the agent status and the key, so completed() does
  // not tell which of them set the mark.
  Kel::Ptr<Hooked::Creator> create(std::function<void()> action = {}) {
    return Hooked::Creator::CreatorIs(status, agentStatus, key, kStage, std::move(action));
  }
  bool completed() const { return agentStatus->complete(key); }

  Kel::Ptr<RedundancyStatus> status = redundancyStatusFactory("status");
  Kel::Ptr<Stage::AgentStatus> agentStatus = Stage::agentStatusFactory("Agent");
  const Stage::AgentStatusKey key{"Agent", kStage, "default"};
};

TEST_F(SsoStageTest, DuringASwitchoverCreatesOnceTheNamedStageIsReachedAndMarksItComplete) {
  status->modeIs(redundancyModeSwitchover);
  // An entry for the stage is not enough; its value must be true.
  status->switchoverStageIs(kStage, false);
  const auto machine = create();
  // Another stage being reached, and leaving and re-entering the switchover, both notify the
  // machine but must not set it off.
  status->switchoverStageIs("Other", true);
  status->modeIs(redundancyModeStandby);
  status->modeIs(redundancyModeSwitchover);
  EXPECT_EQ(machine->created, 0);
  EXPECT_FALSE(completed());

  status->switchoverStageIs(kStage, true);
  EXPECT_EQ(machine->created, 1);
  EXPECT_TRUE(completed());
  EXPECT_EQ(agentStatus->complete().size(), 1u);

  // The mark is removed so that a second completion would show. Neither reaching the stage again
  // nor an active mode may bring it back.
  agentStatus->completeDel(key);
  status->switchoverStageIs(kStage, false);
  status->switchoverStageIs(kStage, true);
  status->modeIs(redundancyModeActive);
  EXPECT_EQ(machine->created, 1) << "created is final";
  EXPECT_FALSE(completed());
}

TEST_F(SsoStageTest, UnderAnActiveSupervisorCreatesAtOnceAndMarksNothing) {
  status->modeIs(redundancyModeActive);
  // The status is active already, so createSm() runs inside the constructor.
  EXPECT_EQ(create()->created, 1);
  EXPECT_FALSE(completed());

  status->modeIs(redundancyModeStandby);
  const auto machine = create();
  status->modeIs(redundancyModeActive);
  EXPECT_EQ(machine->created, 1);

  const auto later = create();
  const auto active = redundancyStatusFactory("active");
  active->modeIs(redundancyModeStandby);
  later->redundancyStatusIs(active);
  active->modeIs(redundancyModeActive);
  EXPECT_EQ(later->created, 1) << "follows a replaced status";
}

TEST_F(SsoStageTest, ACreateSmThatLeadsBackCreatesOnceAndOneThatThrowsIsTriedAgain) {
  status->modeIs(redundancyModeSwitchover);
  // Both changes notify the machine again while its createSm() is still running. The count of 1
  // shows that these nested calls do not start another creation.
  Kel::Ptr<Hooked::Creator> machine = create([&] {
    status->switchoverStageIs("Other", true);
    status->modeIs(redundancyModeActive);
  });
  status->switchoverStageIs(kStage, true);
  EXPECT_EQ(machine->created, 1);
  // The action has left the mode active by now, yet the stage is marked, because the creation
  // began in the switchover.
  EXPECT_TRUE(completed());

  agentStatus->completeDel(key);
  status->modeIs(redundancyModeSwitchover);
  // Cleared before the next machine is made, which would otherwise create, and throw, inside its
  // constructor.
  status->switchoverStageIs(kStage, false);
  bool fail = true;
  machine = create([&] {
    if (fail) throw std::runtime_error("not yet");
  });
  // The exception passes through the notification to whoever set the stage. It leaves the machine
  // not created and the stage unmarked, so a retry remains possible.
  EXPECT_THROW(status->switchoverStageIs(kStage, true), std::runtime_error);
  EXPECT_EQ(machine->created, 1);
  EXPECT_FALSE(machine->smCreated());
  EXPECT_FALSE(completed());
  fail = false;
  // A change of an unrelated stage is enough for the retry, since the named stage is still
  // reached. The count of 2 includes the failed call.
  status->switchoverStageIs("Other", false);
  EXPECT_EQ(machine->created, 2);
  EXPECT_TRUE(completed());
}

TEST_F(SsoStageTest, ADerivedClassHearsOfANewStatusHoweverItIsSet) {
  status->modeIs(redundancyModeStandby);
  const auto machine = create();
  const auto active = redundancyStatusFactory("active");
  active->modeIs(redundancyModeStandby);

  SsoStageSm& base = *machine;
  base.redundancyStatusIs(active);
  // Setting the attribute by reflection must end in the same virtual setter as the direct call.
  Kel::wrap(Kel::Ptr<SsoStageSm>(machine))
      ->set("redundancyStatus", {Kel::wrap(Kel::Ptr<const RedundancyStatus>(status))});
  EXPECT_EQ(base.redundancyStatusDel(), status);
  // Two sets and one removal. A path that went round the overrides would leave the count lower.
  EXPECT_EQ(machine->statusChanges, 3);
  // With the status removed, the handler has nothing to read and asserts.
  EXPECT_THAT([&] { machine->handleSwitchoverStage(); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("redundancyStatus")));
  base.redundancyStatusIs(active);
  active->modeIs(redundancyModeActive);
  EXPECT_EQ(machine->created, 1) << "the base watches what the derived class has set";
}

TEST_F(SsoStageTest, TheBaseWaitsForHandleInitializedAndHasNothingToCreate) {
  status->modeIs(redundancyModeActive);
  {
    const auto base = SsoStageSm::SsoStageSmIs(status, agentStatus, key, kStage);
    EXPECT_FALSE(base->initialized());
    // The base already listens to the status, so a mode change before handleInitialized() runs
    // into its assertion, which comes out of the setter.
    EXPECT_THAT([&] { status->modeIs(redundancyModeStandby); },
                ThrowsMessage<Dravo::AssertException>(HasSubstr("initialized()")));
    // Passes quietly only because the mode is standby by now: the setter stored it before the
    // notification threw. Under an active mode this call would try to create.
    base->handleInitialized();
    EXPECT_THAT([&] { status->modeIs(redundancyModeActive); },
                ThrowsMessage<Dravo::AssertException>(
                    HasSubstr("This function is implemented by a subclass")));
  }
  {
    // This machine stays uninitialized, so it must be gone before the status changes again below;
    // the enclosing block sees to that.
    const auto made = Kel::GenericIf::create(
        "Redundancy::StageSmMgr::SsoStageSm",
        {Kel::wrap(Kel::Ptr<const RedundancyStatus>(status)),
         Kel::wrap(Kel::Ptr<Stage::AgentStatus>(agentStatus)), Kel::wrap(key), Kel::wrap(kStage)});
    EXPECT_FALSE(Kel::unwrap<bool>(*made->get("initialized"))) << "made by reflection";
  }

  EXPECT_THAT([&] { SsoStageSm::SsoStageSmIs(nullptr, agentStatus, key, kStage); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("redundancyStatus")));
  // With the stage already reached, construction goes straight on to creating and marking, the
  // path that needs the agent status.
  status->modeIs(redundancyModeSwitchover);
  status->switchoverStageIs(kStage, true);
  EXPECT_THAT([&] { Hooked::Creator::CreatorIs(status, nullptr, key, kStage); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("switchoverAgentStatus")));
}

TEST(StageSmMgrConstants, IsOneConstantAndNoData) {
  EXPECT_EQ(StageSmMgrConstants::cardPowerSwitchoverStageName(), "CardPowerAgents");
  EXPECT_EQ(StageSmMgrConstants(), StageSmMgrConstants());
  EXPECT_EQ(valueToStrep(StageSmMgrConstants()), "");
  const auto constants = StageSmMgrConstants::_kelType.fromStrRep("");
  EXPECT_EQ(Kel::unwrap<Kel::String>(*constants->get("cardPowerSwitchoverStageName")),
            "CardPowerAgents");
  // Pins the constant's position in the attribute table as well as its name.
  EXPECT_EQ(constants->attr(2).name, std::string("cardPowerSwitchoverStageName"));
  // Reflection can read the constant like an attribute, but setting it throws.
  EXPECT_THROW(constants->set("cardPowerSwitchoverStageName", {Kel::wrap(Kel::String("x"))}),
               Kel::Exception);
}

}  // namespace
}  // namespace Redundancy::StageSmMgr
