// The agent program that the tests of whole processes start. Its agents stay cold for as long as
// the environment holds COLD=1.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "agent/CAgent.h"
#include "container/VantrelLib.h"
#include "platform/Kel/Define.h"

class TestAgent : public Vantrel::CAgent {
  KEL_ENTITY(TestAgent, KEL_NO_ATTRS)

  void doPreInit() override { warmupReportingIntervalIs(0.05); }

  void doInit() override {
    if (extraArg()->extraArgHas("lazy")) CAgent::doInit();
    std::fprintf(stderr, "%s started\n", name().charPtr());
    if (extraArg()->extraArgHas("read")) mountData("r");
    if (extraArg()->extraArgHas("fill")) mountData("wc");
  }

  void doUpdateWarm() override {
    CAgent::doUpdateWarm();
    if (Kel::String(std::getenv("COLD")) == "1") warmIs(false);
  }

  /// Writes far more than the sockets hold, so that most of it waits when the flush is requested.
  void doMountsComplete(Orvel::MountStatus,
                        const Kel::Ptr<Orvel::EntityManager>& manager) override {
    if (!extraArg()->extraArgHas("fill")) return;
    const auto data = manager->getEntity<Agent::GlobalConfigDir>("test/data");
    const Kel::String text = std::string(8000, 'x') + extraArg()->extraArg("fill").stdString();
    for (int index = 0; index < 300; ++index) {
      data->agentGlobalConfigIs(Kel::valueToStrep(index))->traceIs(text);
    }
    flushEntityLog();
  }

  void handleFlushEntityLogComplete() override { std::raise(SIGKILL); }

 private:
  void mountData(const char* mode) {
    const auto mounts = entityManager()->getMountGroup(this);
    mounts->doMount({"test/data", "Agent::GlobalConfigDir", mode});
    mounts->doClose();
  }
};

KEL_DEFINE_TYPE(TestAgent);

int main(int argc, char** argv) {
  static constexpr ExtraOption_s kOptions[] = {
      {"also", "NAME", "Host a second agent."},
      {"fill", "TEXT", "Fill test/data with texts that end in TEXT, flush, and die at once."},
      {"lazy", nullptr, "Do without a doInit() of its own."},
      {"read", nullptr, "Mount test/data without creating it."},
  };
  const auto container = agentContainerIs("Test", argc, argv, false, std::size(kOptions), kOptions);
  container->passiveMountIs(container->orvelFd() != container->kNoFd);
  container->doAddAgent("Test", "TestAgent", "");
  if (const Kel::String second = container->extraArg()->extraArg("also"); !second.empty()) {
    container->doAddAgent(second, "TestAgent", "");
  }
  container->doRunAgents();
}
