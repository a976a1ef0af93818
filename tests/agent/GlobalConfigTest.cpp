/*
 * Checks how an agent's entry in the global configuration directory drives the process: its trace
 * setting, its trace file, its environment variables and its coverage requests. Each test fills an
 * entry named "Probe", hands the directory to the agent's reactor through serve, and reads the
 * effect from the environment, from standard error or from the answers entity. Settings made
 * before serve test what the reactor does at its creation, and later ones test its reaction to a
 * change.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include "agent/AgentFixture.h"
#include "agent/AgentGlobalConfigDirReactor.h"
#include "agent/Trace.h"
#include "base/File.h"
#include "platform/Coverage/Coverage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TraceCapture.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

class GlobalConfigTest : public AgentFixture {
 protected:
  // Before the variables are restored, since the reactor's end sets TRACE.
  ~GlobalConfigTest() override { agent->agentGlobalConfigDirReactorDel(); }

  // A second call puts a new reactor in the place of the agent's present one, and the new one
  // applies the directory's settings again.
  void serve(const Kel::Ptr<Agent::GlobalConfigDir>& dir) {
    agent->agentGlobalConfigDirReactorIs("Probe", dir, answers, agent.get());
  }

  const ScopedEnv trace{"TRACE", "Own"};
  const Kel::Ptr<Agent::GlobalConfigDir> configs = Agent::globalConfigDirFactory("config");
  const Kel::Ptr<Agent::Status> answers = Agent::statusFactory("Probe");
};

TEST_F(GlobalConfigTest, TheTraceSettingFollowsTheAgentsOwnEntryFromItsFirstValueToItsEnd) {
  serve(configs);
  // An entry of another name must leave TRACE alone, and so must the agent's own entry until it
  // has a value.
  configs->agentGlobalConfigIs("Other")->traceIs("Agent/4");
  const auto own = configs->agentGlobalConfigIs("Probe");
  EXPECT_STREQ(std::getenv("TRACE"), "Own");

  own->traceIs("Agent/4");
  EXPECT_TRUE(Vantrel::agentTrace.enabled(4));
  own->traceIs("");
  EXPECT_STREQ(std::getenv("TRACE"), "");

  own->traceIs("Agent/4");
  configs->agentGlobalConfigDel("Other");
  EXPECT_TRUE(Vantrel::agentTrace.enabled(4));
  configs->agentGlobalConfigDel("Probe");
  EXPECT_FALSE(Vantrel::agentTrace.enabled(4));
}

TEST_F(GlobalConfigTest, AReplacedEntryDoesNotWipeItsSuccessorsSettings) {
  const auto successor = Agent::globalConfigDirFactory("config");
  configs->agentGlobalConfigIs("Probe")->traceIs("First");
  successor->agentGlobalConfigIs("Probe")->traceIs("Second");
  serve(configs);

  // The old entry's end clears its settings, so it must not come after the successor's "Second"
  // has been applied.
  agent->agentGlobalConfigDirReactor()->agentConfigDirIs(successor);
  EXPECT_STREQ(std::getenv("TRACE"), "Second");
  serve(configs);
  EXPECT_STREQ(std::getenv("TRACE"), "First");
}

TEST_F(GlobalConfigTest, TracesGoToTheNamedFileOrElseToStandardError) {
  const TempDir folder;
  const auto own = configs->agentGlobalConfigIs("Probe");
  own->traceIs("Agent/4");
  own->tracefileIs(folder / "trace");

  // Capturing starts before the reactor exists, so the regular expression below also proves that
  // opening the first file printed nothing.
  testing::internal::CaptureStderr();
  serve(configs);
  AGENT_TRACE(4, "to the file");
  // The folder "missing" does not exist, so the file cannot be opened.
  own->tracefileIs(folder / "missing/trace");
  AGENT_TRACE(4, "to standard error");
  const std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_THAT(errors, ContainsRegex("^[-0-9]{10} [:0-9]{8}\\.[0-9]{6} "
                                    "Unable to open file. Using stderr.\n.*to standard error"));
  EXPECT_THAT(Dravo::readFile(folder / "trace").value_or(""),
              AllOf(HasSubstr("to the file"), Not(HasSubstr("to standard error"))));
}

TEST_F(GlobalConfigTest, TheEnvironmentSettingOnlyEverAddsAndOverwrites) {
  const ScopedEnv a("PROBE_A", std::nullopt), b("PROBE_B", "old");
  const auto own = configs->agentGlobalConfigIs("Probe");
  // Pairs are split at colons and applied in order, so the last PROBE_A wins. A value may itself
  // hold an equals sign: PROBE_B becomes "x=y".
  own->environmentIs("PROBE_A=0:PROBE_B=x=y:PROBE_A=1");
  serve(configs);
  EXPECT_STREQ(std::getenv("PROBE_A"), "1");
  EXPECT_STREQ(std::getenv("PROBE_B"), "x=y");

  const TraceCapture complaints("Agent/1");
  // Between the colons stand "bare", nothing, "=nameless", "PROBE_B=" and nothing again. Three
  // complaints are expected, while "PROBE_B=" is accepted.
  own->environmentIs("bare::=nameless:PROBE_B=:");
  EXPECT_EQ(complaints.count("Bad environment value"), 3);
  EXPECT_STREQ(std::getenv("PROBE_B"), "");
  own->environmentIs("");
  EXPECT_EQ(complaints.count("Bad environment value"), 3);
  EXPECT_STREQ(std::getenv("PROBE_A"), "1");
}

// The requests that the optional library serves are tested on whole processes.
TEST_F(GlobalConfigTest, CoverageRequestsThatNothingServesStayUnanswered) {
  // Starting from 2 tells the outcomes apart: a request of 3 that nobody serves leaves the 2, and
  // a request of 0 resets it.
  answers->gcovDataFlushedIs(2);
  answers->gcovClearCompleteIs(2);
  const auto own = configs->agentGlobalConfigIs("Probe");
  own->flushGcovDataIs(3);
  serve(configs);
  own->gcovClearReqIs(3);
  EXPECT_EQ(answers->gcovDataFlushed(), 2u);
  EXPECT_EQ(answers->gcovClearComplete(), 2u);

  own->flushGcovDataIs(0);
  own->gcovClearReqIs(0);
  EXPECT_EQ(answers->gcovDataFlushed(), 0u);
  EXPECT_EQ(answers->gcovClearComplete(), 0u);
}

TEST_F(GlobalConfigTest, TheLinkedInCoverageTableIsFlushedAtEveryChangeOfTheRequest) {
  const ScopedEnv mode("ZOLMEX_COVERAGE", "");
  const auto own = configs->agentGlobalConfigIs("Probe");
  serve(configs);
  own->flushGcovDataIs(1);
  EXPECT_EQ(answers->gcovDataFlushed(), 0u) << "an empty table";

  // Static, so that the lambdas can use it without a capture.
  static std::string flushed;
  global_fp[cur_fp++] = [] { flushed += 'a'; };
  global_fp[cur_fp++] = [] { flushed += 'b'; };
  // The request of 2 runs both entries and so does the return to 0, which gives "abab"; the answer
  // stays at 2.
  own->flushGcovDataIs(2);
  own->flushGcovDataIs(0);
  // The table is global: entries left in it would reach later tests.
  cur_fp = 0;
  EXPECT_EQ(flushed, "abab");
  EXPECT_EQ(answers->gcovDataFlushed(), 2u);
}

}  // namespace
