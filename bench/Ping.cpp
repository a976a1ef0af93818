// A ping from a client through a real state database to agents and back, against the same four
// hops over bare sockets; and the memory of an idle agent.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "Figures.h"
#include "Process.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/System.h"
#include "platform/Orvel/EntityManager.h"
#include "platform/Orvel/Mounter.h"

namespace Bench {
namespace {

using Kel::System::currentTime;

constexpr int kRounds = 7;
/// Pings counted of a group of agents.
constexpr int kGroupPings = 15;
constexpr int kPingsPerRound = 40;
constexpr int kFewAgents = 20;
constexpr int kManyAgents = 200;
/// Times that the many agents start.
constexpr int kCycles = 3;
/// How long agents are left alone before they are measured.
constexpr double kIdleSeconds = 1;

/// The bench's own view of the database.
class Client {
 public:
  Client() {
    database_->connectionLostHandlerIs([](const std::string& reason) {
      throw std::runtime_error("lost the database: " + reason);
    });
    database_->doInit(Orvel::kDefaultSysname);
    if (!database_->doMountOrvelStatus()) throw std::runtime_error("no database");
    request_ = mount<Agent::PingRequest>("agent/pingRequest", "w");
  }

  template <class T>
  Kel::Ptr<T> mount(const std::string& relativePath, const char* mode) {
    const Kel::String path = Cell::path(relativePath);
    const auto group = database_->getMountGroup(Kel::allocate<Orvel::Mounter>("bench"));
    group->doMount({path, T::_kelType.name, mode});
    group->doClose();
    await(std::string(std::string_view(path)),
          [&] { return database_->allMountsComplete() && database_->getEntity<T>(path); });
    return database_->getEntity<T>(path);
  }

  /// An agent's status and answer, once it is ready.
  struct Peer {
    Kel::Ptr<::Agent::Status> status;
    Kel::Ptr<::Agent::PingResponse> response;
  };
  Peer agent(const std::string& name) {
    Peer agent{mount<::Agent::Status>("agent/status/" + name, "rc"),
               mount<::Agent::PingResponse>("agent/pingResponse/" + name, "rc")};
    await("an agent's readiness", [&] { return agent.status->ready(); });
    return agent;
  }

  /// Seconds until all of `agents` have answered one ping.
  double ping(const std::vector<Peer>& agents) {
    const double sent = currentTime();
    request_->pingRequestIs(sent);
    std::size_t answered = 0;
    await("the ping's answers", [&] {
      while (answered < agents.size() && agents[answered].response->pingResponse() >= sent)
        ++answered;
      return answered == agents.size();
    });
    return currentTime() - sent;
  }

 private:
  const Kel::Ptr<Orvel::EntityManager> database_ = Kel::allocate<Orvel::EntityManager>("bench");
  Kel::Ptr<::Agent::PingRequest> request_;
};

void relay(int from, int to) {
  U64 word;
  if (::read(from, &word, sizeof word) != sizeof word ||
      ::write(to, &word, sizeof word) != sizeof word) {
    ::_exit(0);
  }
}

/// Sends a word and waits for the answer.
void ask(int fd) {
  U64 word = 0;
  if (::write(fd, &word, sizeof word) != sizeof word ||
      ::read(fd, &word, sizeof word) != sizeof word) {
    throw std::runtime_error("the bare ping failed");
  }
}

/// The way of a ping over bare sockets: client to database to agent and back.
class BareHops {
 public:
  BareHops() {
    int client[2], agent[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, client) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, agent) != 0) {
      throw std::runtime_error("socketpair");
    }
    client_ = client[0];
    database_ = std::make_unique<Process>([&] {
      for (;;) relay(client[1], agent[0]), relay(agent[0], client[1]);
    });
    agent_ = std::make_unique<Process>([&] {
      for (;;) relay(agent[1], agent[1]);
    });
    for (int end : {client[1], agent[0], agent[1]}) ::close(end);
  }
  BareHops(const BareHops&) = delete;
  BareHops& operator=(const BareHops&) = delete;
  ~BareHops() { ::close(client_); }

  /// Nanoseconds for one ping.
  double ping() const {
    return nsPerOp(1, [&](std::size_t) { ask(client_); });
  }

 private:
  int client_;
  std::unique_ptr<Process> database_;
  std::unique_ptr<Process> agent_;
};

std::string agentName(int index) { return "B" + std::to_string(index); }

std::vector<std::unique_ptr<Process>> startAgents(int from, int to) {
  std::vector<std::unique_ptr<Process>> agents;
  for (int i = from; i < to; ++i) {
    agents.push_back(std::make_unique<Process>(
        std::vector<std::string>{BENCH_AGENT_PROGRAM},
        std::vector<std::string>{"BENCH_AGENT_NAME=" + agentName(i)}, false));
  }
  return agents;
}

/// Runs the event loop for a while, so that agents that have just started settle down.
void settle() {
  const double until = currentTime() + kIdleSeconds;
  await("idleness", [&] { return currentTime() >= until; });
}

/// The median of some pings' nanoseconds per agent, after a first ping that is not counted.
double perAgent(Client& client, const std::vector<Client::Peer>& agents) {
  settle();
  client.ping(agents);
  std::vector<double> pings;
  for (int i = 0; i < kGroupPings; ++i) pings.push_back(client.ping(agents) * 1e9 / agents.size());
  return median(pings);
}

}  // namespace

void measurePings(Figures& figures) {
  Process orvel({ORVEL_PROGRAM}, {}, false);
  const std::string socket = Orvel::socketPath(Orvel::kDefaultSysname);
  await("the database", [&] { return std::filesystem::exists(socket); });
  Client client;

  {
    Process demo({DEMO_AGENT_PROGRAM}, {}, false);
    const std::vector<Client::Peer> agents{client.agent("Demo")};
    const BareHops bare;
    for (int round = 0; round < kRounds; ++round) {
      std::vector<double> ours, theirs;
      for (int i = 0; i < kPingsPerRound; ++i) {
        ours.push_back(client.ping(agents) * 1e9);
        theirs.push_back(bare.ping());
      }
      figures["ping"].add(median(ours), median(theirs));
    }
    settle();
    figures["idle_rss_mb"].ours.push_back(demo.residentMb());
  }

  // The many come and go, so that each count is measured between two measurements of the other.
  const std::vector<std::unique_ptr<Process>> few = startAgents(0, kFewAgents);
  std::vector<Client::Peer> agents;
  for (int i = 0; i < kFewAgents; ++i) agents.push_back(client.agent(agentName(i)));
  const std::vector<Client::Peer> fewPeers = agents;
  double fewBefore = perAgent(client, fewPeers);
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    std::vector<std::unique_ptr<Process>> more = startAgents(kFewAgents, kManyAgents);
    for (int i = kFewAgents; i < kManyAgents; ++i) {
      if (cycle == 0) agents.push_back(client.agent(agentName(i)));
      await("an agent's readiness", [&] { return agents[i].status->ready(); });
    }
    const double many = perAgent(client, agents);
    more.clear();
    await("the agents' end", [&] {
      return std::none_of(agents.begin() + kFewAgents, agents.end(),
                          [](const Client::Peer& agent) { return agent.status->ready(); });
    });
    const double fewAfter = perAgent(client, fewPeers);
    figures["ping_200"].add(many, (fewBefore + fewAfter) / 2);
    fewBefore = fewAfter;
  }
}

}  // namespace Bench
