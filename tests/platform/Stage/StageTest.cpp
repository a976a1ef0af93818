#include "platform/Stage/Stage.h"

#include <gmock/gmock.h>

#include "platform/Kel/Builtin.h"
#include "support/Loop.h"
#include "support/Orvel.h"

namespace Stage {
namespace {

TEST(StageEntities, AKeyIsItsThreeTextsInOrderAndReadsBackFromItsTextForm) {
  const AgentStatusKey key("agent", "stage", "instance");
  EXPECT_NE(key, AgentStatusKey("stage", "agent", "instance"));
  EXPECT_NE(key.hash(), AgentStatusKey("stage", "agent", "instance").hash());
  EXPECT_EQ(key.hash(), AgentStatusKey("agent", "stage", "instance").hash());

  // Texts that a careless form would split or end early.
  const AgentStatusKey awkward("a', 'b", "})", "");
  const auto parsed = AgentStatusKey::_kelType.fromStrRep(valueToStrep(awkward).view());
  EXPECT_EQ(Kel::unwrap<AgentStatusKey>(*parsed), awkward);
  EXPECT_TRUE(!StageRequest());
  EXPECT_FALSE(!StageRequest("class", "", 0));
}

TEST(StageEntities, CompletionsAndProgressTravelBetweenAnAgentAndTheCoordinator) {
  OrvelProcess orvel;
  OrvelClient coordinator;
  const auto progress = coordinator.mount<ProgressDir>("stage/progress/Boot", "wc");
  const auto completion = coordinator.mount<CompletionStatusDir>("stage/completion/Boot", "wc");
  const auto config = coordinator.mount<AgentConfig>("stage/agentConfig/Boot/demo", "wc");
  progress->progressIs("default")->stageIs("Mount", true);
  config->eventConfigIs("Mount");
  coordinator.roundTrip();

  OrvelClient agent;
  const auto seenProgress = agent.mount<ProgressDir>("stage/progress/Boot");
  const auto seenCompletion = agent.mount<CompletionStatusDir>("stage/completion/Boot");
  const auto status = agent.mount<AgentStatus>("stage/agentStatus/Boot/demo", "wc");
  const auto seenConfig = agent.mount<AgentConfig>("stage/agentConfig/Boot/demo", "w");
  ASSERT_TRUE(seenProgress->progress("default"));
  EXPECT_TRUE(seenProgress->progress("default")->stage("Mount"));

  const AgentStatusKey key(status->name(), "Mount", "default");
  status->completeIs(key, true);
  status->stageRequestIs("Sync", StageRequest("Boot", "default", 2));
  seenConfig->eventConfig("Mount")->completeIs("default", true);
  agent.roundTrip();

  const auto seenStatus = coordinator.mount<AgentStatus>("stage/agentStatus/Boot/demo");
  coordinator.roundTrip();
  EXPECT_TRUE(seenStatus->complete(key));
  EXPECT_EQ(seenStatus->stageRequest("Sync"), StageRequest("Boot", "default", 2));
  EXPECT_TRUE(config->eventConfig("Mount")->complete("default"));

  completion->statusIs("default")->completeIs(true);
  progress->progressDel("default");
  EXPECT_TRUE(runUntil([&] {
    const CompletionStatus* const done = seenCompletion->status("default");
    return done && done->complete() && !seenProgress->progress("default");
  }));
  status->completeDel(key);
  EXPECT_TRUE(runUntil([&] { return !seenStatus->completeHas(key); }));
}

}  // namespace
}  // namespace Stage
