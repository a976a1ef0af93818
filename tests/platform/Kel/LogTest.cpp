/*
 * Checks how log messages are rate limited, formatted, filtered and counted, and how trace handles
 * are switched on. The Log tests send messages through a LogHandle, move time by hand with the
 * driven clock and count what arrives in the captured syslog. The manager test changes the
 * process-wide log destination, so it must put the old one back.
 */
#include "platform/Kel/Log.h"

#include <gmock/gmock.h>

#include "base/File.h"
#include "platform/Kel/LogManager.h"
#include "platform/Kel/Trace.h"
#include "platform/Kel/TraceFacilityMan.h"
#include "runtime/Exception.h"
#include "support/Loop.h"
#include "support/TraceCapture.h"

namespace Kel {
namespace {

using testing::HasSubstr;

// Counts its conversions to text.
struct Costly {
  mutable int conversions = 0;
};
String valueToStrep(const Costly& value) { return ++value.conversions, "costly"; }

class Log : public testing::Test {
 protected:
  // The handle refills one message per second on top of its burst; rateLimitArgs is how many
  // leading arguments form the limiting key.
  static LogHandle handle(double burst, U32 rateLimitArgs) {
    return {"PROBE", LOG_WARNING, "%s+%s 100%% %s", "", NoActionRequired,
            1.0,     burst,       rateLimitArgs};
  }

  DrivenClock clock;
  TraceCapture syslog{"Syslog"};
};

TEST_F(Log, LimitsItsRateAndConvertsOnlyWhatItWrites) {
  LogHandle probe = handle(2, 0);
  const Costly costly;
  for (int i = 0; i < 5; ++i) log(probe, "%s", i, costly);
  EXPECT_EQ(syslog.count("%PROBE-4: "), 2);
  EXPECT_EQ(costly.conversions, 2);

  clock.advance(1.01);
  // After the burst of 2, three of five messages were held back. 1.01 seconds earn one more, so
  // message 5 is written with that count and message 6 is dropped unconverted.
  for (int i = 5; i < 7; ++i) log(probe, "%s", i, costly);
  EXPECT_EQ(syslog.count("%PROBE-4: "), 3);
  EXPECT_THAT(syslog.text(), HasSubstr("%PROBE-4: %s+5 100% costly (3 suppressed)"));
}

TEST_F(Log, LeadingArgumentsJoinedMakeTheKey) {
  LogHandle probe = handle(1, 2);
  log(probe, "ab", "c", 1);
  // "ab" with "c", "a" with "bc", and "abc" alone all join to "abc", so they share one allowance
  // of 1.
  log(probe, "a", "bc", 2);
  log(probe, "abc");
  EXPECT_EQ(syslog.count("PROBE"), 1);

  // Many other keys do not make it forget one that is still limited.
  for (int i = 0; i < 200; ++i) log(probe, i, "");
  log(probe, "ab", "c", 3);
  EXPECT_EQ(syslog.count("PROBE"), 201);
}

TEST_F(Log, FollowsTheManagerAndItsConfiguration) {
  const LogDestination before = logDestination();
  LogHandle probe = handle(10, 0);
  const auto manager = allocate<LogManager>();
  const auto config = allocate<LogConfig>();
  manager->syslogProcTitleIs("Demo");
  manager->syslogFacilityIs(LOG_LOCAL4);
  manager->configIs(config);
  log(probe, "one");
  config->severityLimitIs(LOG_ERR);
  log(probe, "two");
  manager->configIs(nullptr);
  log(probe, "three");

  // The priority is facility times 8 plus severity: local4 is 20 and a warning 4, giving 164.
  // "two" is missing because a warning is less severe than LOG_ERR.
  EXPECT_EQ(syslog.count("<164>Demo: %PROBE-4"), 2);
  EXPECT_EQ(syslog.count("two"), 0);
  EXPECT_EQ(allocate<LogStatus>()->messagesWritten(), before.messagesWritten + 2);
  logDestination() = before;
}

TEST(TraceFacility, SteersHandlesAndSurvivesABadFile) {
  static constinit TraceHandle handle("Probe");
  const TempDir temp;
  const TraceCapture restoresSettings("");
  const auto facility = allocate<TraceFacilityMan>();
  facility->traceFilenameIs(temp / "trace");
  facility->traceToFileIs(true);
  KEL_TRACE(handle, 5, "too early");

  const ScopedEnv setting("TRACE", "Probe/5");
  facility->doReadEnvironment();
  // The failed change must leave the old file open and named, since the next trace line is
  // expected there.
  EXPECT_THROW(facility->traceFilenameIs(temp / "no/such"), ErrnoException);
  EXPECT_EQ(facility->traceFilename(), temp / "trace");
  KEL_TRACE(handle, 5, "heard ", String("now"));
  KEL_TRACE(handle, 6, "too fine");

  const std::string text = Dravo::readFile(temp / "trace").value();
  EXPECT_THAT(text, HasSubstr(" Probe 5 heard now"));
  EXPECT_THAT(text, testing::Not(HasSubstr("too ")));
}

}  // namespace
}  // namespace Kel
