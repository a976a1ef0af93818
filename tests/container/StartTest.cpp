// From doRunAgents() to the agents' doInit(), in a forked process against a real state database.

#include <gmock/gmock.h>

#include "agent/CAgent.h"
#include "base/File.h"
#include "base/RunDir.h"
#include "container/VantrelLib.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/EventLoop.h"
#include "support/Orvel.h"
#include "support/TempDir.h"

namespace ContainerTest {

/// Says which hooks run.
class Hosted : public Vantrel::CAgent {
  KEL_ENTITY(Hosted, KEL_NO_ATTRS)

  void doPreInit() override { std::fprintf(stderr, "pre-init %s\n", fullName().charPtr()); }
  // The complaint comes before the print, so an agent named "Faulty" leaves no "init" line, while
  // an agent of another name prints one as the last step of its doInit().
  void doInit() override {
    if (name() == "Faulty") throw std::runtime_error("the agent's own complaint");
    std::fprintf(stderr, "init %s\n", name().charPtr());
  }
};

}  // namespace ContainerTest

KEL_DEFINE_TYPE(ContainerTest::Hosted);

namespace {

using testing::HasSubstr;
using Vantrel::AgentContainer;
using Configure = std::function<void(AgentContainer&)>;

// Has to spell the type just as KEL_DEFINE_TYPE does, because doAddAgent() is given the type as
// text.
constexpr char kHosted[] = "ContainerTest::Hosted";

// Each test runs a container in a child process and judges it from outside, by its output, its
// files and its exit status. The database process is a member, so it is up before a test body
// forks a child.
class ContainerStart : public testing::Test {
 protected:
  /// Hosts the agent "A", and whatever `configure` adds.
  static ChildProcess start(const Configure& configure) {
    // The lambda is all that the child does. `configure` runs after "A" is added and before
    // doRunAgents(), so it can add agents or take start-up steps by hand, and the variables it
    // sets stay in the child and do not leak into later cases.
    return ChildProcess([&] {
      static char program[] = "container-test";
      static char* argv[] = {program, nullptr};
      const auto container = agentContainerIs("Test", 1, argv);
      container->doAddAgent("A", kHosted, "");
      configure(*container);
      container->doRunAgents();
    });
  }

  OrvelProcess orvel_;
};

TEST_F(ContainerStart, NamesTheProcessAndRegistersItsAgents) {
  const TempDir dir;
  ChildProcess child = start([&](AgentContainer& container) {
    ::setenv("AGENTID", "2000", 1);
    ::setenv("REDUNDANCY_CRITERIA",
             "redundancyProtocolSso:redundancyRoleActive,redundancyProtocolSingle", 1);
    traceSettingIs("Agent/0", true);
    container.doAddAgent("AVeryLongAgentName", kHosted, "shared");
    container.pidFileIs(dir / "pid");
  });
  // Both agents print a line that begins with "init A", so two waits cover both, whichever comes
  // first.
  ASSERT_TRUE(child.awaitLine("init A"));
  ASSERT_TRUE(child.awaitLine("init A"));
  // An empty third argument puts the agent under its own name, "/wy/A/A"; "shared" puts the other
  // under "/wy/shared/".
  EXPECT_THAT(child.output(), HasSubstr("pre-init /wy/A/A\n"));
  EXPECT_THAT(child.output(), HasSubstr("pre-init /wy/shared/AVeryLongAgentName\n"));
  EXPECT_THAT(child.output(), HasSubstr("Set agentId to 2000 via"));
  // The item before the comma has a role after its colon and comes out joined by a dash. The one
  // after the comma has no role and is reported as skipped.
  EXPECT_THAT(child.output(), HasSubstr("redundancyProtocolSso-redundancyRoleActive"));
  EXPECT_THAT(child.output(), HasSubstr("Skipping the redundancyCriteria item without a role: "
                                        "redundancyProtocolSingle "));
  EXPECT_THAT(child.output(), HasSubstr("redundancyProtocolSingle-redundancyRoleAny"));
  // The whole content is compared, so the file holds the digits of the pid without even a newline.
  EXPECT_EQ(Dravo::readFile(dir / "pid"), Dravo::concat(child.pid()));
  // The names are joined by a plus sign and cut to 12 characters: "A+AVeryLongAgentName" becomes
  // "A+AVeryLongA", and the other order becomes "AVeryLongAge". Either order will do. The newline
  // comes from /proc.
  EXPECT_THAT(Dravo::readFile(Dravo::concat("/proc/", child.pid(), "/comm")).value(),
              testing::AnyOf("A+AVeryLongA\n", "AVeryLongAge\n"));
  EXPECT_THAT(Dravo::readFile(Dravo::runDir("agents/wy") + "/A").value(), HasSubstr("/pyserver/"));
}

TEST_F(ContainerStart, CreatesItsAgentsOnce) {
  ChildProcess child = start([](AgentContainer& container) {
    container.doStartAgents();
    // Waits for both, so that the switch to false and back to true below is a second completion
    // and not the first.
    while (!container.logManagerComplete() || !container.redundancyStatus()) {
      Kel::eventLoop().runOnce();
    }
    container.logManagerCompleteIs(false);
    container.logManagerCompleteIs(true);
    std::fputs("completed twice\n", stderr);
  });
  ASSERT_TRUE(child.awaitLine("completed twice"));
  // The first and the last "pre-init" are at the same place only if the text is not repeated.
  EXPECT_EQ(child.output().find("pre-init"), child.output().rfind("pre-init"));
}

TEST_F(ContainerStart, WhatStopsItIsNamed) {
  OrvelClient client;
  // Cell 2 is entered as a standby before the first child starts. The last case below relies on
  // this when it sets VANTREL_CELL_ID to 2.
  const auto standby =
      client.mount<Redundancy::RedundancyStatus>(Cell::path("redundancy/status", 2), "w");
  standby->protocolIs(Redundancy::redundancyProtocolSso);
  standby->modeIs(Redundancy::redundancyModeStandby);
  client.roundTrip();

  // Each case spoils one thing. It may fail inside `configure` or later in doRunAgents(), as
  // "Faulty" does from its doInit(); start() runs both in the child, so they are checked alike.
  const struct {
    Configure configure;
    const char* message;
  } cases[] = {
      {[](auto& c) { c.doAddAgent("B", "No::Such", ""); }, "No::Such"},
      {[](auto& c) { c.doAddAgent("B", "Kel::Dir", ""); }, "Kel::Dir is not an agent type"},
      {[](auto& c) { c.doAddAgent("Faulty", kHosted, ""); }, "the agent's own complaint"},
      {[](auto& c) { c.doAddAgent("..", kHosted, "up"); }, ".."},
      {[](auto& c) { c.pidFileIs("/no/such/folder"); }, "Unable to open pid file /no/such/folder"},
      {[](auto& c) { c.pidFileIs("/dev/full"); }, "Unable to write pid file /dev/full"},
      {[](auto&) {
         ::setenv("VANTREL_CELL_ID", "2", 1);
         ::setenv("AGENT_WAIT_FOR_READY", "1", 1);
         ::setenv("ACTIVE_CELLID", "first", 1);
       },
       "activeCell != Cell::cellId()"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.message);
    ChildProcess child = start(bad.configure);
    // The message alone is not enough: the child also has to end with status 1.
    EXPECT_EQ(child.wait(), 1);
    EXPECT_THAT(child.output(), HasSubstr(bad.message));
  }
}

}  // namespace
