// How an agent process ends when its own code throws: what it has written for the state database
// still reaches it, and a database that reads nothing holds the end up only briefly.

#include <csignal>
#include <string>
#include <vector>

#include "system/SystemFixture.h"

namespace {

using testing::HasSubstr;

class AgentFailureTest : public SystemFixture {
 protected:
  /// Starts programs/CrashAgent.cpp, whose agent is named "Crash".
  ChildProcess startCrash(std::vector<std::string> arguments = {}) {
    client.roundTrip();
    arguments.insert(arguments.begin(), CRASH_AGENT);
    return ChildProcess(arguments);
  }
};

TEST_F(AgentFailureTest, AStartThatThrowsIsCountedAndNamesItsProcess) {
  const auto status = client.mount<Agent::Status>(Cell::path("agent/status/Crash", 0), "rc");
  const auto ping =
      client.mount<Agent::PingResponse>(Cell::path("agent/pingResponse/Crash", 0), "rc");
  double previousStart = 0;
  for (const U32 start : {1, 2}) {
    ChildProcess agent = startCrash();
    EXPECT_EQ(agent.wait(), 1);
    EXPECT_THAT(agent.output(), HasSubstr("Unhandled std::runtime_error: Crash cannot start\n"));
    const U32 pid = agent.pid();
    const auto recorded = [&] {
      return status->pid() == pid && status->startCount() == start && ping->pid() == pid;
    };
    ASSERT_TRUE(runUntil(recorded)) << "start " << start << " is not recorded: pid "
                                    << status->pid() << ", start count " << status->startCount();
    EXPECT_GT(status->startTime(), previousStart);
    previousStart = status->startTime();
  }
}

TEST_F(AgentFailureTest, ADatabaseThatReadsNothingHoldsTheEndUpOnlyBriefly) {
  ChildProcess agent = startCrash({"--stop=" + std::to_string(orvel.pid())});
  const bool stopped = agent.awaitLine("Crash has stopped the state database");
  // A guard against a hang, not a measure: the process waits for the database about a second.
  const bool ended = stopped && waitUntil([&] { return !agent.running(); }, 30);
  orvel.signal(SIGCONT);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(ended) << "the process waits for a database that reads nothing";
  EXPECT_EQ(agent.wait(), 1);
  EXPECT_THAT(agent.output(),
              HasSubstr("Unhandled std::runtime_error: Crash fails with its log held up\n"));
}

}  // namespace
