// An ordinary client of the state database. It probes the agent "Demo", follows the agent's table,
// and watches both through a restart.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "DemoRuns.h"
#include "base/Text.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/EventLoop.h"
#include "platform/Kel/System.h"
#include "platform/Orvel/EntityManager.h"
#include "platform/Orvel/Mounter.h"

namespace {

using Kel::System::currentTime;

// The limit holds for each wait on its own, not for the whole run: Demo has 30 seconds to end, and
// then another 30 to become ready again.
constexpr double kPatienceSeconds = 30;

template <class... Values>
void say(const Values&... values) {
  std::puts(Dravo::concat(values...).c_str());
  std::fflush(stdout);
}

/// Runs the event loop until `done`.
void await(std::string_view what, const std::function<bool()>& done) {
  // The deadline is fixed once, so turns of the loop that bring unrelated events do not extend the
  // wait. A condition that already holds returns without running the loop.
  const double deadline = currentTime() + kPatienceSeconds;
  while (!done()) {
    if (currentTime() >= deadline) {
      say("gave up waiting for ", what);
      std::exit(EXIT_FAILURE);
    }
    Kel::eventLoop().runOnce(deadline - currentTime());
  }
}

/// Mounts one entity of this cell.
template <class T>
Kel::Ptr<T> mount(Orvel::EntityManager& database, const char* relativePath, const char* type,
                  const char* mode) {
  const Kel::String path = Cell::path(relativePath);
  const auto group = database.getMountGroup(Kel::allocate<Orvel::Mounter>("mounter"));
  group->doMount({path, type, mode});
  group->doClose();
  // An entity that never appears ends the program through the deadline in await(), so callers need
  // no null check.
  await(path, [&] { return database.allMountsComplete() && database.getEntity<T>(path); });
  return database.getEntity<T>(path);
}

}  // namespace

int main() {
  const auto database = Kel::allocate<Orvel::EntityManager>("monitor");
  database->doInit(Orvel::kDefaultSysname);
  if (!database->doMountOrvelStatus()) return EXIT_FAILURE;
  const auto config = mount<Agent::Config>(*database, "agent/config/Demo", "Agent::Config", "wc");
  const auto status = mount<Agent::Status>(*database, "agent/status/Demo", "Agent::Status", "rc");
  const auto ping =
      mount<Agent::PingRequest>(*database, "agent/pingRequest", "Agent::PingRequest", "w");
  const auto pong =
      mount<Agent::PingResponse>(*database, "agent/pingResponse/Demo", "Agent::PingResponse", "rc");

  const auto awaitReady = [&] {
    await("readiness", [&] { return status->ready(); });
    say("Demo is ready: pid ", status->pid(), ", start count ", status->startCount());
  };
  awaitReady();

  const double sent = currentTime();
  ping->pingRequestIs(sent);
  // A response left from an earlier ping carries a smaller time and does not count: with `sent` at
  // 100.0, 99.5 keeps waiting and 100.0 ends it.
  await("the ping's answer", [&] { return pong->pingResponse() >= sent; });
  say("ping answered in ", static_cast<U64>((currentTime() - sent) * 1e6), " microseconds");

  config->warmupReportRequestIs(currentTime());
  await("the warm-up report",
        [&] { return status->warmupReport() == config->warmupReportRequest(); });
  say("warm-up report received");

  // Declared before `runs`, whose callbacks refer to it, so that it is destroyed after the table.
  std::set<U32> pids;
  Demo::Runs runs(Demo::kRunsTable);
  runs.callbacksIs({
      .onKey =
          [&](const U32& pid) {
            // A key that is reported again is already in the set and prints nothing.
            if (pids.insert(pid).second) say("table: key ", pid, " came");
          },
      .onKeyRemoved =
          [&](const U32& pid) {
            if (pids.erase(pid)) say("table: key ", pid, " went");
          },
  });
  runs.init(Pelko::MapDescriptor(Pelko::PelkoType::keyshadow));
  const auto awaitTable = [&] {
    // Equality, not membership: after a restart from pid 100 to pid 200, {100}, {} and {100, 200}
    // all keep waiting, and only {200} will do.
    await("the table", [&] { return pids == std::set{status->pid()}; });
  };
  awaitTable();
  const auto identity = runs.fenixId();

  say("waiting for Demo to end");
  await("the agent's end", [&] { return !status->ready(); });
  say("Demo is gone; its table still has ", runs.members(), " entry");

  say("waiting for Demo to start again");
  // Readiness comes first, because awaitTable() compares against the pid that the status holds by
  // then.
  awaitReady();
  awaitTable();
  const bool takenOver = runs.fenixId() == identity;
  say(takenOver ? "the table survived the restart" : "the table was made anew");
  // Success also needs this to be Demo's second start, so a Demo that had restarted before the
  // monitor ran gives failure even if its table survived.
  return takenOver && status->startCount() == 2 ? EXIT_SUCCESS : EXIT_FAILURE;
}
