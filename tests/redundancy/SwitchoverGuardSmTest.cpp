/*
 * Checks a guard that exits the process when the redundancy mode changes. The guarded code runs in
 * a child process, so the test survives the exit and can examine its status and output.
 */
#include "redundancy/SwitchoverGuardSm.h"

#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>

#include "base/DebugHandler.h"
#include "support/ChildProcess.h"

namespace Redundancy::Agent {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(SwitchoverGuardSm, EndsTheProcessCleanlyAtAModeChangeAndAtNothingElse) {
  ChildProcess child([] {
    Dravo::Platform::getDebugHandler("Syslog").maskIs(1);
    const auto status = Kel::allocate<RedundancyStatus>("status");
    status->modeIs(redundancyModeStandby);
    const auto guard = SwitchoverGuardSm::SwitchoverGuardSmIs("Guarded", status);

    // Other attributes, and a mode notification without a new mode, must leave the process
    // running, or "before" would not be printed.
    status->protocolIs(redundancyProtocolSso);
    status->switchoverStageIs("stage", true);
    status->modeNotify();
    std::fputs("before\n", stderr);
    status->modeIs(redundancyModeSwitchover);
    std::fputs("after\n", stderr);
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.readLine(), "before");
  EXPECT_EQ(child.readLine(),
            "Unexpected redundancy mode change: redundancyModeSwitchover, exiting");
  EXPECT_THAT(child.output(),
              HasSubstr("AGENT_SWITCHOVER_DURING_INIT-4: Agent Guarded is exiting"));
  // The setter never returned: the exit happens inside the mode change.
  EXPECT_THAT(child.output(), Not(HasSubstr("after")));
}

}  // namespace
}  // namespace Redundancy::Agent
