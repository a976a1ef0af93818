#include <unistd.h>

#include "DemoRuns.h"
#include "agent/CAgent.h"
#include "container/VantrelLib.h"
#include "platform/Kel/Define.h"

// The base class reports readiness and answers pings and warm-up requests.
class DemoAgent : public Vantrel::CAgent {
  KEL_ENTITY(DemoAgent, KEL_NO_ATTRS)

  void doInit() override {
    runs_.init(Pelko::MapDescriptor(Pelko::PelkoType::writer, 16));
    // The table outlives its writer, so the previous run is still in it.
    for (Demo::Runs::IteratorConst run(&runs_); run; ++run) runs_.safeRemove(run.key());
    runs_.safeWrite(Demo::Run(getpid()));
  }

 private:
  Demo::Runs runs_{Demo::kRunsTable};
};

KEL_DEFINE_TYPE(DemoAgent);

int main(int argc, char** argv) {
  const auto container = agentContainerIs("Demo", argc, argv);
  container->doAddAgent("Demo", "DemoAgent", "");
  container->doRunAgents();
}
