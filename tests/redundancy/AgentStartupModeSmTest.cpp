#include "redundancy/AgentStartupModeSm.h"

#include <vector>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "platform/Kel/System.h"
#include "support/Loop.h"

namespace Agent {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::ThrowsMessage;

constexpr double kNow = 100000;

class StartupModeTest : public testing::Test {
 protected:
  StartupModeTest() {
    Kel::System::doSetCurrentTime(kNow);
    limit->windowIs(600);
    limit->numAllowedIs(3);
  }

  /// The restarts that `status` holds, by their age now.
  std::vector<double> history() const {
    std::vector<double> ages;
    for (const auto& restart : status->hitlessAgentRestart()) ages.push_back(kNow - restart.value);
    return ages;
  }
  void historyIs(const std::vector<double>& ages) {
    status->hitlessAgentRestartDelAll();
    for (const double age : ages) status->hitlessAgentRestartEnq(kNow - age);
  }

  /// A start with the configuration given.
  StartupMode start(bool forceCurrStartupHitfull = false, bool hitlessReload = false) {
    config = startupModeConfigFactory(forceCurrStartupHitfull, hitlessReload);
    machine = startupModeSmFactory(config, decided, limit, status);
    return decided->startupMode();
  }

  DrivenClock clock;
  Kel::Ptr<StartupConfig> limit = startupConfigFactory("limit");
  Kel::Ptr<StartupStatus> status = startupStatusFactory("status");
  Kel::Ptr<StartupModeStatus> decided = startupModeStatusFactory();
  Kel::Ptr<StartupModeConfig> config;
  Kel::Ptr<StartupModeSm> machine;
};

TEST_F(StartupModeTest, DecidesFromTheConfigurationAndTheStoredNextMode) {
  struct Case {
    StartupMode stored;
    bool forceCurrStartupHitfull, hitlessReload;
    StartupMode expected;
  } const cases[] = {
      {startupModeHitlessAgentRestart, true, true, startupModeHitfull},
      {startupModeUnknown, false, true, startupModeHitlessReload},
      {startupModeUnknown, false, false, startupModeHitfull},
      {startupModeHitfull, false, true, startupModeHitfull},
      {startupModeHitlessAgentRestart, false, false, startupModeHitlessAgentRestart},
      {StartupMode(4), false, true, startupModeUnknown},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.stored << " force " << test.forceCurrStartupHitfull
                                    << " reload " << test.hitlessReload);
    status->nextStartupModeIs(test.stored);
    historyIs({100});
    EXPECT_EQ(start(test.forceCurrStartupHitfull, test.hitlessReload), test.expected);
    if (test.expected == startupModeHitlessAgentRestart) {
      EXPECT_THAT(history(), ElementsAre(100, 0));
    } else {
      EXPECT_THAT(history(), IsEmpty()) << "any other start forgets the restarts";
    }
    EXPECT_EQ(status->nextStartupMode(), startupModeHitfull) << "until the start is complete";
  }
}

TEST_F(StartupModeTest, LimitsHitlessRestartsWithinTheWindow) {
  struct Case {
    U32 numAllowed;
    std::vector<double> ages;
    bool allowed;
    std::vector<double> kept;  // If allowed.
  } const cases[] = {
      {3, {700, 500, 100}, true, {500, 100, 0}},
      {3, {700, 500, 100, 50}, false, {}},
      {1, {600}, true, {0}},  // Exactly a window old: it no longer counts.
      {1, {599}, false, {}},
      {3, {100, 700, 50}, false, {}},  // Only the front is pruned, so the old one counts.
      {0, {}, false, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << "numAllowed " << test.numAllowed << ", " << test.ages.size() << " restarts");
    limit->numAllowedIs(test.numAllowed);
    status->nextStartupModeIs(startupModeHitlessAgentRestart);
    historyIs(test.ages);
    EXPECT_EQ(start(), test.allowed ? startupModeHitlessAgentRestart : startupModeHitfull);
    EXPECT_THAT(history(), ElementsAreArray(test.kept));
  }
}

TEST_F(StartupModeTest, TheNextModeIsHitlessOnlyOnceStartedAndWhileNotForcedHitfull) {
  status->nextStartupModeIs(startupModeHitlessAgentRestart);
  start();
  EXPECT_EQ(status->nextStartupMode(), startupModeHitfull);
  config->startupCompleteIs(true);
  EXPECT_EQ(status->nextStartupMode(), startupModeHitlessAgentRestart);
  config->forceNextStartupHitfullIs(true);
  EXPECT_EQ(status->nextStartupMode(), startupModeHitfull);
  config->forceNextStartupHitfullIs(false);
  EXPECT_EQ(status->nextStartupMode(), startupModeHitfull) << "until startupComplete changes";
  config->startupCompleteIs(false);
  config->startupCompleteIs(true);
  EXPECT_EQ(status->nextStartupMode(), startupModeHitlessAgentRestart);
  EXPECT_EQ(decided->startupMode(), startupModeHitlessAgentRestart) << "decided once";

  start();
  config->forceNextStartupHitfullIs(true);
  config->startupCompleteIs(true);
  EXPECT_EQ(status->nextStartupMode(), startupModeHitfull);

  const auto completed = startupModeConfigFactory(false, false);
  completed->startupCompleteIs(true);
  machine->startupModeConfigIs(completed);
  EXPECT_EQ(status->nextStartupMode(), startupModeHitlessAgentRestart) << "a new configuration";
}

TEST_F(StartupModeTest, RefusesWhatOnlyAProgrammingErrorLeadsTo) {
  const auto configured = [](auto set) {
    auto config = startupModeConfigFactory(false, false);
    set(*config);
    return config;
  };
  const auto refusal = [&](Kel::Ptr<const StartupModeConfig> config,
                           Kel::Ptr<StartupModeStatus> decided, Kel::Ptr<const StartupConfig> limit,
                           Kel::Ptr<StartupStatus> status, const char* reason) {
    EXPECT_THAT([&] { startupModeSmFactory(config, decided, limit, status); },
                ThrowsMessage<Dravo::AssertException>(HasSubstr(reason)));
  };
  const auto plain = startupModeConfigFactory(false, false);
  refusal(nullptr, decided, limit, status, "startupModeConfig");
  refusal(plain, nullptr, limit, status, "startupModeStatus");
  refusal(plain, decided, nullptr, status, "startupConfig");
  refusal(plain, decided, limit, nullptr, "startupStatus");
  refusal(configured([](StartupModeConfig& c) { c.startupCompleteIs(true); }), decided, limit,
          status, "!startupModeConfig()->startupComplete()");
  refusal(configured([](StartupModeConfig& c) { c.forceNextStartupHitfullIs(true); }), decided,
          limit, status, "!startupModeConfig()->forceNextStartupHitfull()");
  status->nextStartupModeIs(startupModeHitlessReload);
  refusal(plain, decided, limit, status, "assertion '0' failed: the stored next startup mode");
  EXPECT_EQ(decided->startupMode(), startupModeUnknown);
}

}  // namespace
}  // namespace Agent
