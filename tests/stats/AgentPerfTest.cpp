#include "stats/AgentPerf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "base/Text.h"
#include "runtime/Allocate.h"
#include "support/Loop.h"
#include "support/TempDir.h"

namespace {

TEST(AgentPerf, StartsOneProfilerThenInterruptsAndReapsIt) {
  const TempDir folder;
  const std::string profiler = folder / "perf";
  const std::string output = folder / "data";
  const auto perf = Kel::allocate<Agent::AgentPerf>(profiler);
  perf->outputFileIs(output);
  perf->startPerf();
  EXPECT_FALSE(perf->recording()) << "there is no such program yet";

  // With "record -g -p PID -o FILE" the sixth argument is the output file, where the script writes
  // its arguments. exec keeps the process number, so a signal sent to the child reaches sleep
  // itself.
  std::ofstream(profiler) << "#!/bin/sh\necho \"$@\" > \"$6\"\nexec sleep 100\n";
  ::chmod(profiler.c_str(), S_IRWXU);
  perf->startPerf();
  const pid_t child = perf->perfPid();
  ASSERT_NE(child, 0);
  perf->startPerf();
  EXPECT_EQ(perf->perfPid(), child);

  std::string arguments;
  EXPECT_TRUE(waitUntil([&] {
    std::ifstream file(output);
    // good() stays false if the line has no newline yet, so a half-written file isn't accepted.
    return std::getline(file, arguments).good();
  }));
  EXPECT_EQ(arguments, Dravo::concat("record -g -p ", ::getpid(), " -o ", output));
  perf->stopPerf();
  EXPECT_FALSE(perf->recording());
  // Signal 0 still succeeds on a zombie; it fails only once the child has been reaped.
  EXPECT_TRUE(runUntil([&] { return ::kill(child, 0) != 0; }));
}

}  // namespace
