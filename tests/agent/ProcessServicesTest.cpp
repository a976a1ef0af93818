/*
 * Checks services that an agent offers to its whole process: the descriptor limit, the stop for a
 * debugger, and the loading of plugin groups. The first two would change or halt the test process
 * itself, so they run in a child whose traces, stops and exit status the parent then examines. The
 * plugin test counts trace lines instead.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "agent/AgentFixture.h"
#include "base/File.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TraceCapture.h"

namespace {

using ProcessServicesTest = AgentFixture;

TEST_F(ProcessServicesTest, TheDescriptorLimitIsSetOrItsRefusalTraced) {
  const TraceCapture trace("Agent/5");
  ChildProcess child([&] {
    agent->setMaxFdLimit(200);
    constexpr uid_t kNobody = 65534;
    // Root may raise its hard limit again, so the child first gives up root; the next request must
    // then be refused and leave both limits at 200.
    ASSERT_TRUE(::geteuid() != 0 || ::setuid(kNobody) == 0);
    agent->setMaxFdLimit(0xffffffff);

    rlimit limit;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, 200u);
    EXPECT_EQ(limit.rlim_max, 200u);
  });
  EXPECT_EQ(child.wait(), 0);

  const auto maximum = Dravo::readFile("/proc/sys/fs/nr_open");
  // The trace names the kernel's maximum where it can be read, and otherwise the number that was
  // passed in.
  const U64 asked = maximum ? std::stoull(*maximum) : 0xffffffff;
  EXPECT_EQ(trace.count("has been set to"), 1);
  EXPECT_EQ(trace.count(Dravo::concat("could not be set to ", asked, " due to")), 1);
}

TEST_F(ProcessServicesTest, OnlyANamedAgentStopsForTheDebuggerAndOnlyOnce) {
  const struct {
    const char* names;
    // Names must match as a whole and in case, so "Prob", "Probes" and "probe" do not stop
    // "Probe"; a star does.
    int stops;
  } cases[] = {{"", 0}, {"Prob,Probes probe", 0}, {"Foo,Probe", 1}, {"Foo *", 1}};

  for (const auto& [names, expected] : cases) {
    const ScopedEnv setting("AGENT_WAIT_FOR_GDB", names);
    ChildProcess child([&] {
      agent->waitForDebugger();
      agent->waitForDebugger();
    });
    int stops = 0;
    siginfo_t event;
    // WNOWAIT leaves the child's exit to be collected by child.wait() below; the loop ends when
    // the event is that exit and not a stop.
    while (::waitid(P_PID, child.pid(), &event, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
           event.si_code == CLD_STOPPED) {
      ++stops;
      child.signal(SIGCONT);
    }
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(stops, expected) << names;
  }
}

TEST_F(ProcessServicesTest, EachCallLoadsThePluginGroupsOfNewLocalEntitiesOnce) {
  start();
  TraceCapture trace("Agent/5");
  const auto create = [&](const Kel::String& path) {
    return agent->createLocalEntity("name", "Agent::Config", path);
  };
  EXPECT_EQ(create("system/config")->fullName(), "/lab/localAgentPlugin/system/config");
  create(Cell::path("process/config", 0));
  create("network/config");
  agent->localEntitiesCreatedIs(false);
  EXPECT_EQ(trace.count("Loading plugin group"), 0);

  agent->localEntitiesCreatedIs(true);
  // Creating an entity that exists already, and announcing once more, must not load its group
  // again.
  create("system/config");
  agent->localEntitiesCreatedIs(true);
  EXPECT_EQ(trace.count("Loading plugin group System"), 1);
  EXPECT_EQ(trace.count("Loading plugin group Network"), 1);

  // A new entity loads its group again, although that group was loaded before: Network reaches 2
  // and System stays at 1.
  create("network/status");
  agent->localEntitiesCreatedIs(true);
  EXPECT_EQ(trace.count("Loading plugin group System"), 1);
  EXPECT_EQ(trace.count("Loading plugin group Network"), 2);

  create("served/by/none");
  EXPECT_THROW(agent->localEntitiesCreatedIs(true), Dravo::AssertException);
}

}  // namespace
