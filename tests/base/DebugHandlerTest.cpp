#include "base/DebugHandler.h"

#include <gmock/gmock.h>

#include "base/Syslog.h"
#include "support/TraceCapture.h"

namespace Dravo::Platform {
namespace {

TEST(DebugHandler, SettingChoosesLevelsOfOldAndNewHandlers) {
  const struct {
    const char* setting;
    U32 mask;
  } cases[] = {
      {"", 0},
      {"Table/a/*", 0},  // The name "Table/a" at every level.
      {"Table/a/*/*", 0x3ff},
      {"Table/a", 0},
      {"Table/a*", 0x3ff},
      {"Table/a*/0-28", 0x107},
      {"Other,T*/1,,*/9", 0x202},
      {"*/", 0},
      {"*/1-", 0},
      {"table*/1", 0},
  };
  const DebugHandler& old = getDebugHandler("Table/a/old");
  int serial = 0;
  for (const auto& [text, mask] : cases) {
    const TraceCapture capture(text);
    EXPECT_EQ(old.mask(), mask) << text;
    EXPECT_EQ(getDebugHandler(concat("Table/a/new", ++serial)).mask(), mask) << text;
  }
}

TEST(DebugHandler, TracesOnlyAtItsLevelsAndKeepsErrno) {
  const TraceCapture capture("Probe/3");
  const DebugHandler& handler = getDebugHandler("Probe");
  int built = 0;
  errno = EDOM;
  DRAVO_TRACE(handler, 2, "hidden ", ++built);
  DRAVO_TRACE(handler, 3, "shown ", ++built);
  EXPECT_EQ(errno, EDOM);
  EXPECT_THAT(capture.text(),
              testing::MatchesRegex("[-0-9]{10} [:0-9]{8}\\.[0-9]{6} [0-9]+ Probe 3 shown 1 .*\n"));
}

TEST(DebugHandler, CanaryGoesToLocal5AtDebug) {
  const TraceCapture capture("Syslog");
  logCanary("CANARY: 100%s");
  EXPECT_THAT(capture.text(), testing::ContainsRegex("<175>[a-z_]+: CANARY: 100%s"));
}

}  // namespace
}  // namespace Dravo::Platform
