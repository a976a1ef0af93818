// How an agent process ends when its own code throws: what it has written for the state database
// still reaches it, and a database that reads nothing holds the end up only briefly and holds up
// no other.

#include <unistd.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Clock.h"
#include "platform/Kel/EventLoop.h"
#include "system/SystemFixture.h"

namespace {

using testing::HasSubstr;

/// Calls `write` from the event loop, and throws.
class EndWithWrites : public Kel::Clock::NotifieeConst {
 public:
  explicit EndWithWrites(std::function<void()> write) : write_(std::move(write)) {
    notifierIs(Kel::activityManager()->clock());
    isRegisteredNotifieeIs(true);
    timeMinIs(Kel::System::currentTime());
  }

 private:
  void onTime() override {
    write_();
    throw std::runtime_error("the last write is made");
  }

  std::function<void()> write_;
};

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
  // With --scheduled, the start's writes wait as flow-outs rather than in the outbound log.
  const std::vector<std::pair<U32, std::vector<std::string>>> starts = {
      {1, {}}, {2, {}}, {3, {"--scheduled"}}, {4, {"--scheduled"}}};
  for (const auto& [start, arguments] : starts) {
    ChildProcess agent = startCrash(arguments);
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

TEST_F(AgentFailureTest, ADatabaseThatReadsNothingHoldsUpNoOtherDatabase) {
  OrvelProcess held({"--sysname", "lab"});
  const auto status = client.mount<Agent::Status>(Cell::path("agent/status/Bystander", 0), "rc");
  ChildProcess process([&] {
    // Of the two, the held database's connection is served first.
    OrvelClient heldClient("lab");
    const auto data = heldClient.mount<Agent::GlobalConfigDir>("test/data", "wc");
    OrvelClient liveClient;
    const auto written =
        liveClient.mount<Agent::Status>(Cell::path("agent/status/Bystander", 0), "wc");
    held.signal(SIGSTOP);
    const Kel::String text(std::string(8000, 'x'));
    for (int index = 0; index < 300; ++index) {
      data->agentGlobalConfigIs(Kel::valueToStrep(index))->traceIs(text);
    }
    // Until the held database's socket is full and the loop finds nothing more to do.
    while (Kel::eventLoop().runOnce(0.1)) {
    }
    // The live database's write, and the end, come before the loop sends anything.
    const EndWithWrites failure([&] { written->pidIs(static_cast<U32>(::getpid())); });
    Kel::System::doRun();
  });
  const bool recorded = runUntil([&] { return status->pid() == U32(process.pid()); });
  held.signal(SIGCONT);
  EXPECT_TRUE(recorded) << "the live database has not had the write";
  EXPECT_EQ(process.wait(), 1);
  EXPECT_THAT(process.output(),
              HasSubstr("Unhandled std::runtime_error: the last write is made\n"));
}

}  // namespace
