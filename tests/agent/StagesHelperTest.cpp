/*
 * Checks the helper that leads an agent through the stages of a progression. A stage that is
 * registered, by an event configuration or a stage request, is followed by a state machine, which
 * the helper makes at the first such wait; an unregistered one is done at once for the instances
 * present. StageAgent writes each callback into a journal, so tests change the progress or
 * completion entities and compare the journal in between. Completions go back into the agent
 * status, or into the event configuration without one. Later tests replace or release the helper
 * or its machine inside a callback.
 */
#include "agent/StagesHelper.h"

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "agent/CAgent.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "runtime/Exception.h"
#include "support/Loop.h"
#include "support/Orvel.h"

namespace Vantrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

/// An agent that notes its stage hooks, and may act in them.
class StageAgent : public CAgent {
 public:
  using CAgent::CAgent;

  // This hook carries no instance: it is the one called for the instance named "default".
  void doStage(const Kel::String& stageClass, const Kel::String& stage) override {
    note("stage ", stageClass, " ", stage);
  }
  void doStageForInstance(const Kel::String& stageClass, const Kel::String& stage,
                          const Kel::Name& instance) override {
    note("stage ", stageClass, " ", stage, " ", instance);
    // Runs after the note, so the journal shows a stage before whatever the action causes.
    if (onStage) onStage(stage, instance);
  }
  void handleStageInstance(const Kel::Name& instance) override { note("instance ", instance); }
  void handleStageProgressionComplete(const Kel::String& stageClass,
                                      const Kel::Name& instance) override {
    note("complete ", stageClass, " ", instance);
  }

  // Emptying the journal makes each expectation cover only what came since the last call; a bare
  // call throws away events of no interest.
  std::vector<std::string> seen() { return std::exchange(journal, {}); }
  std::function<void(const Kel::String&, const Kel::Name&)> onStage;

 private:
  template <class... Texts>
  void note(const Texts&... texts) {
    journal.push_back(Dravo::concat(texts...));
  }
  std::vector<std::string> journal;
};

class StagesHelperTest : public testing::Test {
 protected:
  // Mount and Sync are registered stages. Both instances are in Mount; a also has an entry for
  // Sync, but a false one, so a wait for Sync does not count it as being in that stage.
  StagesHelperTest() {
    agentConfig->eventConfigIs("Mount");
    agentConfig->eventConfigIs("Sync");
    addInstance("a", {{"Mount", true}, {"Sync", false}});
    addInstance("b", {{"Mount", true}});
  }

  // The instance enters the directory before its stages do, so a machine that watches reports the
  // instance first and then its stages one by one.
  void addInstance(const Kel::Name& name, std::vector<std::pair<const char*, bool>> stages) {
    const auto entry = progress->progressIs(name);
    for (const auto& [stage, on] : stages) entry->stageIs(stage, on);
  }

  // Without the agent status, completions are marked in the event configurations.
  Kel::Ptr<StagesHelper> newHelper(bool withStatus = true) {
    auto created = stagesHelperFactory("Boot", stageStatus, progress, agentConfig, agent.get());
    if (withStatus) created->agentStatusIs(agentStatus);
    return created;
  }

  const Kel::Ptr<StageAgent> agent = Kel::allocate<StageAgent>("demo");
  const Kel::Ptr<Stage::ProgressDir> progress = Stage::progressDirFactory("progress");
  const Kel::Ptr<Stage::Status> stageStatus = Stage::statusFactory("status");
  const Kel::Ptr<Stage::AgentConfig> agentConfig = Stage::agentConfigFactory("config");
  const Kel::Ptr<Stage::AgentStatus> agentStatus = Stage::agentStatusFactory("demo");
};

TEST_F(StagesHelperTest, FollowsARegisteredStageThroughTheMachine) {
  const auto helper = newHelper();
  helper->waitForStage("Mount");
  // The first synchronisation, before the wait returned; Sync is not waited for.
  EXPECT_THAT(agent->seen(),
              ElementsAre("instance a", "stage Boot Mount a", "instance b", "stage Boot Mount b"));
  ASSERT_TRUE(helper->stagesSm());

  // A stage is reported whatever its value: c arrives with a false one, and the removal of a's
  // entry below calls the same hook.
  addInstance("c", {{"Mount", false}});
  EXPECT_THAT(agent->seen(), ElementsAre("instance c", "stage Boot Mount c"));
  progress->progress("a")->stageDel("Mount");
  EXPECT_THAT(agent->seen(), ElementsAre("stage Boot Mount a"));

  // A later wait for a registered stage reaches only the instances in that stage.
  progress->progress("b")->stageIs("Sync", true);
  agent->seen();
  helper->waitForStageInstance("Sync", "b");
  EXPECT_THAT(agent->seen(), ElementsAre("stage Boot Sync b"));

  // Two of the three marks belong to a. Removing that instance must drop both, whatever their
  // stage, and keep the one of b.
  agentStatus->completeIs(Stage::AgentStatusKey("demo", "Mount", "a"), true);
  agentStatus->completeIs(Stage::AgentStatusKey("demo", "Sync", "a"), true);
  agentStatus->completeIs(Stage::AgentStatusKey("demo", "Mount", "b"), true);
  progress->progressDel("a");
  EXPECT_THAT(agent->seen(), ElementsAre("instance a"));
  EXPECT_EQ(agentStatus->complete().size(), 1u);
  EXPECT_TRUE(agentStatus->complete(Stage::AgentStatusKey("demo", "Mount", "b")));
}

TEST_F(StagesHelperTest, DoesAnUnregisteredStageAtOnceForEveryInstance) {
  const auto helper = newHelper();
  // No configuration or request names this stage, so the agent performs it within the call and no
  // machine is made.
  helper->waitForStage("Unknown");
  EXPECT_THAT(agent->seen(), ElementsAre("stage Boot Unknown a", "stage Boot Unknown b"));
  EXPECT_FALSE(helper->stagesSm());

  // A stage request registers a stage as well as an event configuration; a zero one does not.
  agentStatus->stageRequestIs("Requested", Stage::StageRequest());
  helper->waitForStage("Requested");
  EXPECT_FALSE(helper->stagesSm());
  agentStatus->stageRequestIs("Requested", Stage::StageRequest("Boot", "", 1));
  agent->seen();
  helper->waitForStage("Requested");
  EXPECT_TRUE(helper->stagesSm());
}

TEST_F(StagesHelperTest, ForwardsOnlyTheInstancesWaitedFor) {
  progress->progressIs("default")->stageIs("Mount", true);
  const auto helper = newHelper();
  helper->waitForStageInstance("Mount", "b");
  // All three instances are announced, since the machine watches the whole directory, but the
  // stage is forwarded for b alone.
  EXPECT_THAT(agent->seen(), UnorderedElementsAre("instance default", "instance a", "instance b",
                                                  "stage Boot Mount b"));
  // The machine exists now: every instance in the stage is offered again.
  helper->waitForStageInstance("Mount", "default");
  // Here b comes again because it was waited for earlier; a never was, so it stays out.
  EXPECT_THAT(agent->seen(), UnorderedElementsAre("stage Boot Mount", "stage Boot Mount b"));
}

TEST_F(StagesHelperTest, MarksACompletionWhereTheAgentKeepsThem) {
  {
    const auto helper = newHelper();
    helper->doStageCompleteForInstance("Mount", "a");
    EXPECT_TRUE(agentStatus->complete(Stage::AgentStatusKey("demo", "Mount", "a")));
    // The mark goes to one place: with an agent status present, the event configuration stays
    // untouched.
    EXPECT_FALSE(agentConfig->eventConfig("Mount")->complete("a"));
    // Completing a stage that is not current is the caller's error, and marks nothing.
    EXPECT_THROW(helper->doStageCompleteForInstance("Sync", "a"), Dravo::AssertException);
    EXPECT_FALSE(agentStatus->complete(Stage::AgentStatusKey("demo", "Sync", "a")));
  }
  const auto helper = newHelper(false);
  helper->doStageCompleteForInstance("Mount", "b");
  EXPECT_TRUE(agentConfig->eventConfig("Mount")->complete("b"));
  helper->doStageComplete("Unknown");  // Known to nothing: changes nothing.
  progress->progressIs("default")->stageIs("Mount", true);
  // With no instance given, the mark goes to the one named "default".
  helper->doStageComplete("Mount");
  EXPECT_TRUE(agentConfig->eventConfig("Mount")->complete("default"));

  // A new helper forgets the marks of instances that have gone.
  agentConfig->eventConfig("Mount")->completeIs("gone", true);
  newHelper(false);
  EXPECT_FALSE(agentConfig->eventConfig("Mount")->completeHas("gone"));
  EXPECT_TRUE(agentConfig->eventConfig("Mount")->complete("b"));
}

TEST_F(StagesHelperTest, AHookThatWaitsWhileTheMachineIsMadeGetsNoSecondMachine) {
  const auto helper = newHelper();
  progress->progress("b")->stageIs("Sync", true);
  int waits = 0;
  agent->onStage = [&](const Kel::String& stage, const Kel::Name&) {
    // The counter lets only the first Mount callback wait again, and that callback comes while the
    // outer wait is still making its machine. The inner wait finds none to use, so it performs
    // Sync directly for b, the one instance in that stage.
    if (stage == "Mount" && waits++ == 0) helper->waitForStage("Sync");
  };
  helper->waitForStage("Mount");
  EXPECT_THAT(
      agent->seen(),
      ElementsAre("instance a", "stage Boot Mount a", "stage Boot Sync b",
                  // The rest of the first synchronisation, which offers every stage.
                  "stage Boot Sync a", "instance b", "stage Boot Mount b", "stage Boot Sync b"));
  // Holding a reference keeps this machine's address from being reused, so the comparison at the
  // end proves that a later wait made no new one.
  const Kel::Ptr<StagesSm> machine = helper->stagesSm();
  ASSERT_TRUE(machine);
  // One reactor for each of a and b: the nested wait has added none.
  EXPECT_EQ(machine->progress().size(), 2u);
  helper->waitForStage("Mount");
  EXPECT_EQ(helper->stagesSm(), machine);
}

TEST_F(StagesHelperTest, AReactorReplacedWhileItIsMadeReportsItsGoing) {
  const auto helper = newHelper();
  // Both stages are waited for, so that the stage of either entry below reaches the agent.
  helper->waitForStage("Mount");
  helper->waitForStage("Sync");
  const Kel::Ptr<StagesSm> machine = helper->stagesSm();
  agent->seen();
  // Both entries have the same name, and neither is in the directory: they are given straight to
  // the machine.
  const auto first = Stage::progressFactory("c");
  first->stageIs("Mount", true);
  const auto second = Stage::progressFactory("c");
  second->stageIs("Sync", true);
  // The first entry's Mount puts the second in its place while the first one's reactor is still
  // being made. The second has only Sync, so the action does not call itself again.
  agent->onStage = [&](const Kel::String& stage, const Kel::Name&) {
    if (stage == "Mount") machine->progressIs(second);
  };
  machine->progressIs(first);
  // The reactor made for the first entry is dropped for the one that its hook made.
  EXPECT_THAT(agent->seen(), ElementsAre("instance c", "stage Boot Mount c", "instance c",
                                         "stage Boot Sync c", "instance c"));
  // The inner, later entry must win; the outer call must not store its own reactor over it.
  EXPECT_EQ(machine->progress()["c"]->entry(), second);
}

TEST_F(StagesHelperTest, AMachineThatOutlivesItsHelperCallsNobody) {
  Kel::Ptr<StagesSm> machine;
  {
    const auto helper = newHelper();
    helper->waitForStage("Mount");
    agent->seen();
    // This reference keeps the machine alive when the helper goes at the end of the block.
    machine = helper->stagesSm();
  }
  // The helper's end told the agent nothing.
  EXPECT_THAT(agent->seen(), IsEmpty());
  machine->hasNotificationActiveIs(true);
  machine->kelDoZombieReactors(false);
  // A removal and an addition are the changes that would reach the agent as instance and stage
  // callbacks if the machine still had a helper to call.
  progress->progressDel("a");
  addInstance("d", {{"Mount", true}});
  EXPECT_THAT(agent->seen(), IsEmpty());
}

TEST_F(StagesHelperTest, TellsOfCompleteProgressionsOnTheChosenPath) {
  stageStatus->instStatusIs("a")->completeIs(true);
  stageStatus->instStatusIs("b")->completeIs(true);
  {
    const auto helper = newHelper();
    helper->waitForStageProgressionComplete();
    EXPECT_THAT(agent->seen(), ElementsAre("complete Boot a", "complete Boot b"));
    helper->waitForStage("Mount");
    agent->seen();
    // A completion that is taken back is reported through the same callback, which does not carry
    // the value.
    stageStatus->instStatus("a")->completeIs(false);
    EXPECT_THAT(agent->seen(), ElementsAre("complete Boot a"));
    // What else the coordinator keeps there concerns no agent.
    stageStatus->stageIs("Mount", 1);
    stageStatus->sortedIs(true);
    stageStatus->instStatus("b")->activeStageIs("Mount", true);
    stageStatus->instStatus("b")->progressIs(1);
    stageStatus->instStatus("b")->suspendedIs(true);
    EXPECT_THAT(agent->seen(), IsEmpty());
  }
  // The helper ended with its machine: its instances went to the base alone, not to the agent.
  EXPECT_THAT(agent->seen(), IsEmpty());
  const auto completion = Stage::completionStatusDirFactory("completion");
  completion->statusIs("a")->completeIs(true);
  // This helper gets the completion directory before any machine exists, so its machine will watch
  // that directory in place of the stage status.
  const auto helper = newHelper();
  helper->setInstanceCompletionStatusDir(completion);
  // The directory can be set once; a second call fails, even with the same one.
  EXPECT_THROW(helper->setInstanceCompletionStatusDir(completion), Dravo::AssertException);
  // Nothing is reported yet: b has no entry in the completion directory, and the finished a was
  // not asked for.
  helper->waitForStageProgressionCompleteInstance("b");
  EXPECT_THAT(agent->seen(), IsEmpty());
  helper->waitForStage("Mount");
  agent->seen();
  completion->statusIs("a")->completeIs(false);  // Not waited for.
  // The directory's own attributes are no completion, so this must cause no callback.
  completion->initializedIs(true);
  completion->statusIs("b")->completeIs(true);
  EXPECT_THAT(agent->seen(), ElementsAre("complete Boot b"));
}

TEST_F(StagesHelperTest, TheMachineFollowsADirectoryThatItIsPointedAt) {
  const auto helper = newHelper();
  helper->waitForStage("Mount");
  Kel::Ptr<StagesSm> machine = helper->stagesSm();
  agent->seen();

  // Holding reactors for a and b, it is shown b and c: c comes, b is kept, a goes.
  const auto other = Stage::progressDirFactory("other");
  other->progressIs("b")->stageIs("Mount", true);
  other->progressIs("c")->stageIs("Mount", true);
  machine->progressDirIs(other);
  EXPECT_THAT(agent->seen(),
              UnorderedElementsAre("instance a", "instance c", "stage Boot Mount c"));
  EXPECT_EQ(machine->progress().names(), (std::vector<Kel::Name>{"b", "c"}));
  // The machine must have moved the reactor it kept to the new directory's entry for b, or this
  // change would go unseen.
  other->progress("b")->stageIs("Mount", false);
  EXPECT_THAT(agent->seen(), ElementsAre("stage Boot Mount b"));

  // A completion entry replaced by another of its name counts as a change.
  stageStatus->instStatusIs("b");
  agent->seen();
  helper->waitForStageProgressionComplete();
  // The replacement is in no directory, so the report can come only from handing it to the
  // machine.
  const auto replacement = Stage::instanceStatusFactory("b");
  machine->instStatusIs(replacement);
  EXPECT_THAT(agent->seen(), ElementsAre("complete Boot b"));
  EXPECT_THROW(machine->instStatusIs(nullptr), Kel::RangeException);

  // Removed, the machine tells of the instances that it leaves; they are present, and keep their
  // marks.
  agentStatus->completeIs(Stage::AgentStatusKey("demo", "Mount", "b"), true);
  // Dropped first, so that the reference held here does not keep the machine alive past its
  // removal from the helper.
  machine = nullptr;
  helper->stagesSmDel();
  EXPECT_THAT(agent->seen(), UnorderedElementsAre("instance b", "instance c"));
  EXPECT_EQ(agentStatus->complete().size(), 1u);
  EXPECT_FALSE(helper->stagesSm());
}

TEST_F(StagesHelperTest, AMachineWatchesOnlyTheCompletionDirectoryItWasMadeWith) {
  const auto helper = newHelper();
  helper->waitForStage("Mount");
  const auto completion = Stage::completionStatusDirFactory("completion");
  completion->statusIs("a")->completeIs(true);
  helper->setInstanceCompletionStatusDir(completion);
  // The machine was made before the directory was set, so it holds no reactor for a's entry there.
  EXPECT_EQ(helper->stagesSm()->completionStatus().size(), 0u);
  // The wait itself reads the directory that is set now and reports a; the later change goes
  // unnoticed because no reactor watches it.
  helper->waitForStageProgressionComplete();
  EXPECT_THAT(agent->seen(), testing::Contains("complete Boot a"));
  completion->status("a")->completeIs(false);
  EXPECT_THAT(agent->seen(), IsEmpty());
}

TEST(StagesHelperBase, LeavesTheAgentsCallbacksToADerivedClass) {
  const auto progress = Stage::progressDirFactory("progress");
  progress->progressIs("a");
  // The configuration registers nothing, so the wait goes straight to the stage callback, which
  // the base does not provide.
  const auto helper =
      stagesHelperBaseFactory("Boot", nullptr, progress, Stage::agentConfigFactory("config"));
  EXPECT_THROW(helper->waitForStage("Mount"), Kel::InternalException);
  EXPECT_THROW(helper->handleStageProgressionComplete("a"), Kel::InternalException);
  // Without a configuration, the wait fails an assertion before it comes to any callback.
  const auto alone = stagesHelperBaseFactory("Boot", nullptr, progress, nullptr);
  EXPECT_THROW(alone->waitForStage("Mount"), Dravo::AssertException);

  // A registered stage fails inside the machine's first synchronisation: no machine is kept, the
  // next wait tries again, and the helper ends without touching the machine that never was.
  const auto config = Stage::agentConfigFactory("config");
  config->eventConfigIs("Mount");
  auto registered = stagesHelperBaseFactory("Boot", nullptr, progress, config);
  progress->progress("a")->stageIs("Mount", true);
  EXPECT_THROW(registered->waitForStage("Mount"), Kel::InternalException);
  EXPECT_FALSE(registered->stagesSm());
  EXPECT_THROW(registered->waitForStage("Mount"), Kel::InternalException);
  // Ended here on purpose, so that its destruction after two failed attempts is part of the test.
  registered = nullptr;
}

// The agent's side mounts the framework's entities; the coordinator plays its part from another
// connection.
TEST(StagesHelperWithOrvel, AnAgentPerformsAndCompletesAStagePerInstance) {
  OrvelProcess orvel;
  OrvelClient coordinator;
  const auto progress = coordinator.mount<Stage::ProgressDir>("stage/progress/Boot", "wc");
  const auto config = coordinator.mount<Stage::AgentConfig>("stage/agentConfig/Boot/demo", "wc");
  config->eventConfigIs("Mount");
  progress->progressIs("slot1")->stageIs("Mount", true);
  // The coordinator's first instance is set up before the agent's client connects, so the first
  // wait finds slot1 while slot2 comes later as a change.
  coordinator.roundTrip();

  OrvelClient client;
  const auto agent = Kel::allocate<StageAgent>("demo");
  const auto status = client.mount<Stage::AgentStatus>("stage/agentStatus/Boot/demo", "wc");
  const auto helper = stagesHelperFactory(
      "Boot", nullptr, client.mount<Stage::ProgressDir>("stage/progress/Boot"),
      client.mount<Stage::AgentConfig>("stage/agentConfig/Boot/demo", "w"), agent.get());
  helper->agentStatusIs(status);
  // The agent completes each stage inside its own callback, so marks are written while the helper
  // is still reporting.
  agent->onStage = [&](const Kel::String& stage, const Kel::Name& instance) {
    helper->doStageCompleteForInstance(stage, instance);
  };
  helper->waitForStage("Mount");
  progress->progressIs("slot2")->stageIs("Mount", true);
  // The wait for two marks needs the event loop: slot2 has to travel from the coordinator to the
  // agent's connection first.
  EXPECT_TRUE(runUntil([&] { return status->complete().size() == 2; }));
  EXPECT_THAT(agent->seen(), ElementsAre("instance slot1", "stage Boot Mount slot1",
                                         "instance slot2", "stage Boot Mount slot2"));

  // Reading through the coordinator's connection shows that the marks left the agent's process
  // side and did not merely change its local copy.
  const auto seen = coordinator.mount<Stage::AgentStatus>("stage/agentStatus/Boot/demo");
  EXPECT_TRUE(runUntil([&] {
    return seen->complete(Stage::AgentStatusKey("demo", "Mount", "slot1")) &&
           seen->complete(Stage::AgentStatusKey("demo", "Mount", "slot2"));
  }));
  // This goes round in full: the coordinator removes the instance, the helper drops its mark, and
  // the coordinator sees one mark left.
  progress->progressDel("slot1");
  EXPECT_TRUE(runUntil([&] { return seen->complete().size() == 1; }));
}

TEST_F(StagesHelperTest, AHookMayLetGoOfTheMachineWhileANewInstanceIsReported) {
  const auto helper = newHelper();
  helper->waitForStage("Mount");
  helper->waitForStage("Sync");
  agent->seen();
  // The callback releases the machine whose own call is running, so that call must keep what it
  // still uses alive until it returns.
  agent->onStage = [&](const Kel::String&, const Kel::Name&) { helper->stagesSmDel(); };
  const auto entry = Stage::progressFactory("c");
  entry->stageIs("Mount", true);
  // The second stage leaves something to report after the first callback has let the machine go.
  entry->stageIs("Sync", true);
  helper->stagesSm()->progressIs(entry);
  EXPECT_FALSE(helper->stagesSm());
  const std::vector<std::string> seen = agent->seen();
  ASSERT_FALSE(seen.empty());
  // Only the start is fixed; how much of the rest is still reported is left open.
  EXPECT_EQ(seen.front(), "instance c");
  EXPECT_THAT(seen, testing::Contains("stage Boot Mount c"));

  // A new machine follows the directory as it stands.
  agent->onStage = nullptr;
  helper->waitForStage("Mount");
  ASSERT_TRUE(helper->stagesSm());
  // These are a and b: the entry for c was given to the old machine and never entered the
  // directory.
  EXPECT_EQ(helper->stagesSm()->progress().size(), 2u);
}

TEST_F(StagesHelperTest, AHookMayLetGoOfTheHelperThatCallsIt) {
  Kel::Ptr<StagesHelper> helper = newHelper();
  // Unregistering the stage sends the wait down the direct path, where the helper itself loops
  // over the instances.
  agentConfig->eventConfigDel("Mount");
  // Clears the test's reference while waitForStage of that same helper is still running, so the
  // call has to survive the loss of it.
  agent->onStage = [&](const Kel::String&, const Kel::Name&) { helper = nullptr; };
  helper->waitForStage("Mount");
  EXPECT_FALSE(helper);
  EXPECT_THAT(agent->seen(), testing::Contains("stage Boot Mount a"));
}

}  // namespace
}  // namespace Vantrel
