// A plain client of the state database: it follows one agent of its cell through its status, and
// pings it each time it becomes ready.
//
// Usage: tool-watch AGENT STARTS [SOCKET]
// Ends once the agent has become ready with start count STARTS and has answered its ping.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tool.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/EventLoop.h"
#include "platform/Kel/System.h"

namespace {

using Tool::say;

/// Tells what changes in the agent's status, and pings the agent once it is ready.
class StatusWatch : public Agent::Status::NotifieeConst {
 public:
  StatusWatch(const Kel::Ptr<Agent::Status>& status, const Kel::Ptr<Agent::PingRequest>& ping)
      : ping_(ping) {
    notifierIs(status);
    isRegisteredNotifieeIs(true);
    // Binding runs no handler: the present state is looked at here.
    say("watching ", status->name());
    if (status->startCount() != 0) onStartCount();
    if (status->ready()) onReady();
  }

  void onStartCount() override {
    say(notifier()->name(), " started: pid ", notifier()->pid(), ", start count ",
        notifier()->startCount());
  }

  void onReady() override {
    if (!notifier()->ready()) return say(notifier()->name(), " is not ready");
    say(notifier()->name(), " is ready: pid ", notifier()->pid(), ", start count ",
        notifier()->startCount());
    // Every agent of the cell answers this one request.
    ping_->pingRequestIs(Kel::System::currentTime());
  }

 private:
  Kel::Ptr<Agent::PingRequest> ping_;
};

/// Tells who has answered a ping.
class PingWatch : public Agent::PingResponse::NotifieeConst {
 public:
  explicit PingWatch(const Kel::Ptr<Agent::PingResponse>& response) {
    notifierIs(response);
    isRegisteredNotifieeIs(true);
  }

  void onPingResponse() override {
    say("ping answered by pid ", notifier()->pid());
    answeredBy = notifier()->pid();
  }

  U32 answeredBy = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tool-watch AGENT STARTS [SOCKET]\n", stderr);
    return EXIT_FAILURE;
  }
  const Kel::String agent = argv[1];
  const U32 starts = static_cast<U32>(std::stoul(argv[2]));
  const Kel::String socket = argc > 3 ? argv[3] : "";

  // Connecting. An empty socket name stands for the system's default socket.
  const auto database = Kel::allocate<Orvel::EntityManager>("tool-watch");
  database->doInit(Orvel::kDefaultSysname, {}, {}, 0, {}, socket);
  if (!database->doMountOrvelStatus()) return EXIT_FAILURE;
  say("connected to ", Orvel::socketPath(Orvel::kDefaultSysname, socket));

  // Mounting. "c" creates what is absent, so the agent need not have started yet.
  const Kel::String statusPath = Cell::path("agent/status/" + agent);
  const Kel::String requestPath = Cell::path("agent/pingRequest");
  const Kel::String responsePath = Cell::path("agent/pingResponse/" + agent);
  const bool mounted = Tool::mountAll(database, {{statusPath, "Agent::Status", "rc"},
                                                 {requestPath, "Agent::PingRequest", "w"},
                                                 {responsePath, "Agent::PingResponse", "rc"}});
  if (!mounted) return EXIT_FAILURE;

  const auto status = database->getEntity<Agent::Status>(statusPath);
  PingWatch pings(database->getEntity<Agent::PingResponse>(responsePath));
  StatusWatch watch(status, database->getEntity<Agent::PingRequest>(requestPath));
  // Handlers run inside the turns of the loop that bring the changes.
  const auto done = [&] {
    return status->ready() && status->startCount() == starts && pings.answeredBy == status->pid();
  };
  while (!done()) Kel::eventLoop().runOnce();
  return EXIT_SUCCESS;
}
