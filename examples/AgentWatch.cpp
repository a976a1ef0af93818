// An agent with mounts of its own. "Watch" follows the agent "Demo" through the state database: it
// reads Demo's status, asks it for a warm-up report whenever it comes up, and logs when Demo comes
// up or stays away.

#include <syslog.h>

#include <string>

#include "agent/CAgent.h"
#include "container/VantrelLib.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Clock.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Log.h"
#include "platform/Kel/Trace.h"
#include "runtime/Exception.h"

namespace {

using Kel::System::currentTime;

constexpr char kWatched[] = "Demo";
constexpr double kPatienceSeconds = 2;

// Seen with TRACE=Watch/1.
constinit Kel::TraceHandle watchTrace("Watch");

// At most one message a minute for each watched agent: the first argument is part of the key.
Kel::LogHandle agentUp("WATCH_AGENT_UP", LOG_INFO, "Agent %s is up: pid %s, start %s",
                       "The agent that this one watches has started and is ready.",
                       Kel::NoActionRequired, 60, 1, 1);
Kel::LogHandle agentDown("WATCH_AGENT_DOWN", LOG_WARNING,
                         "Agent %s has not been ready for %s seconds",
                         "The agent that this one watches has not started, or has ended.",
                         "Start the agent, or find out why it does not become ready.", 60, 1, 1);

}  // namespace

#define FOLLOWER_ATTRS(ATTR)                                          \
  ATTR(Input, 130, const Agent::Status, status, Status,               \
       KEL_ON(Ready, handleReady) KEL_ON(WarmupReport, handleReport)) \
  ATTR(Arg, 131, Kel::Ptr<Agent::Config>, config, Config)             \
  ATTR(Input, 132, const Kel::Clock, clock, Clock, KEL_ON(Time, handleTimeout))

/// Reacts to the watched agent's status, and writes requests into its configuration.
class Follower : public Kel::Reactor {
  KEL_REACTOR(Follower, FOLLOWER_ATTRS)
  KEL_CONSTRUCTOR(status, config, clock)

  Follower(const Kel::Ptr<const Agent::Status>& status, Kel::Ptr<Agent::Config> config,
           const Kel::Ptr<const Kel::Clock>& clock)
      : config_(std::move(config)) {
    statusIs(status);
    clockIs(clock);
    handleReady();  // Binding an input runs no handler.
  }

  void handleReady() {
    const Kel::Ptr<const Agent::Status> agent = status();
    if (!agent->ready()) {
      KEL_TRACE(watchTrace, 1, agent->name(), " is not ready");
      clock_.timeMinIs(currentTime() + kPatienceSeconds);
      return;
    }
    clock_.timeMinIs(Kel::kEndOfTime);
    Kel::log(agentUp, agent->name(), agent->pid(), agent->startCount());
    KEL_TRACE(watchTrace, 1, agent->name(), " is up: pid ", agent->pid(), ", start ",
              agent->startCount());
    // The agent answers once it is warm, by copying the request into its status.
    config()->warmupReportRequestIs(currentTime());
  }

  void handleReport() {
    const double seconds = currentTime() - status()->warmupReport();
    KEL_TRACE(watchTrace, 1, status()->name(), " answered a warm-up request in ",
              static_cast<U64>(seconds * 1e6), " microseconds");
  }

  void handleTimeout() { Kel::log(agentDown, status()->name(), kPatienceSeconds); }
};

KEL_DEFINE_TYPE(Follower);

#define WATCH_AGENT_ATTRS(ATTR) ATTR(Owned, 514, Follower, follower, Follower)

class WatchAgent : public Vantrel::CAgent {
  KEL_ENTITY(WatchAgent, WATCH_AGENT_ATTRS)

  // The agent is a mounter itself. Until the group is closed and complete, the agent is not warm,
  // and so not ready.
  void doInit() override {
    const auto mounts = entityManager()->getMountGroup(this);
    mounts->doMount({statusPath(), "Agent::Status", "rc"});
    mounts->doMount({configPath(), "Agent::Config", "wc"});
    mounts->doClose();
  }

  // Called from the event loop once every mount of the group has ended.
  void doMountsComplete(Orvel::MountStatus result,
                        const Kel::Ptr<Orvel::EntityManager>& manager) override {
    if (result != Orvel::mountSuccess()) {
      throw Kel::InternalException("cannot watch: " +
                                   manager->getMountFailureDebugInfo().stdString());
    }
    followerIs(manager->getEntity<Agent::Status>(statusPath()),
               manager->getEntity<Agent::Config>(configPath()), Kel::activityManager()->clock());
  }

  static Kel::String statusPath() { return Cell::path(std::string("agent/status/") + kWatched); }
  static Kel::String configPath() { return Cell::path(std::string("agent/config/") + kWatched); }
};

KEL_DEFINE_TYPE(WatchAgent);

int main(int argc, char** argv) {
  const auto container = agentContainerIs("Watch", argc, argv);
  container->doAddAgent("Watch", "WatchAgent", "");
  container->doRunAgents();
}
