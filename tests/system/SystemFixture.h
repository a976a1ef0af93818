#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "support/ChildProcess.h"
#include "support/Loop.h"
#include "support/Orvel.h"

/// A state database, and the test as its client.
class SystemFixture : public testing::Test {
 protected:
  /// Starts programs/TestAgent.cpp, whose agent is named "Test". It finds all that the test has
  /// changed so far.
  ChildProcess startAgent(std::vector<std::string> arguments = {},
                          const std::vector<std::string>& environment = {}) {
    client.roundTrip();
    arguments.insert(arguments.begin(), TEST_AGENT);
    return ChildProcess(arguments, environment);
  }

  /// Runs the event loop until `process` has printed `text`. False if it ends without.
  static bool prints(ChildProcess& process, std::string_view text) {
    return runUntil([&] { return process.printed(text) || !process.running(); }) &&
           process.printed(text);
  }

  Kel::Ptr<Agent::Status> status(U32 cell = 0) {
    return client.mount<Agent::Status>(Cell::path("agent/status/Test", cell), "rc");
  }

  OrvelProcess orvel;
  OrvelClient client;
};
