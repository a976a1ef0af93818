// An agent like the demo's, named by BENCH_AGENT_NAME, so that many can run side by side.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Bench.h"
#include "agent/CAgent.h"
#include "container/VantrelLib.h"
#include "platform/Kel/Define.h"

// Gives the agent a table of its own and writes one entry to it, keyed by the process id. main
// stops with a failure when the name is unset, and otherwise adds the agent to a container and
// runs it. The table's path ends in the agent's name, so agents named apart write apart.
class BenchAgent : public Vantrel::CAgent {
  KEL_ENTITY(BenchAgent, KEL_NO_ATTRS)

  void doInit() override {
    runs_ = std::make_unique<Bench::Map>("bench/agents/" + std::string(name()));
    runs_->init(Pelko::MapDescriptor(Pelko::PelkoType::writer, 16));
    runs_->safeWrite(Bench::Entry(::getpid()));
  }

 private:
  std::unique_ptr<Bench::Map> runs_;
};

KEL_DEFINE_TYPE(BenchAgent);

int main(int argc, char** argv) {
  const char* name = std::getenv("BENCH_AGENT_NAME");
  if (!name) return EXIT_FAILURE;
  const auto container = agentContainerIs(name, argc, argv);
  container->doAddAgent(name, "BenchAgent", "");
  container->doRunAgents();
}
