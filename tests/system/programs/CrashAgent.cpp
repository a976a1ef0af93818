// The agent program of the tests of an agent whose own code throws. Its agent "Crash" fails in
// doInit(). With --stop=PID it first stops that process, the state database, and fills test/data
// with far more than the socket holds; it fails a little later, when its log is held up.

#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "agent/CAgent.h"
#include "container/VantrelLib.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Clock.h"
#include "platform/Kel/Define.h"

/// Throws from the event loop once the loop has had time to fill the socket.
class LateFailure : public Kel::Clock::NotifieeConst {
 public:
  static constexpr double kDelay = 0.5;

  LateFailure() {
    notifierIs(Kel::activityManager()->clock());
    isRegisteredNotifieeIs(true);
    timeMinIs(Kel::System::currentTime() + kDelay);
  }

 private:
  void onTime() override { throw std::runtime_error("Crash fails with its log held up"); }
};

class CrashAgent : public Vantrel::CAgent {
  KEL_ENTITY(CrashAgent, KEL_NO_ATTRS)

  void doInit() override {
    if (!extraArg()->extraArgHas("stop")) throw std::runtime_error("Crash cannot start");
    const auto mounts = entityManager()->getMountGroup(this);
    mounts->doMount({"test/data", "Agent::GlobalConfigDir", "wc"});
    mounts->doClose();
  }

  void doMountsComplete(Orvel::MountStatus,
                        const Kel::Ptr<Orvel::EntityManager>& manager) override {
    const pid_t database = std::stoi(extraArg()->extraArg("stop").stdString());
    if (::kill(database, SIGSTOP) != 0) throw std::runtime_error("Crash cannot stop the database");
    std::fprintf(stderr, "Crash has stopped the state database\n");
    const auto data = manager->getEntity<Agent::GlobalConfigDir>("test/data");
    const Kel::String text(std::string(8000, 'x'));
    for (int index = 0; index < 300; ++index) {
      data->agentGlobalConfigIs(Kel::valueToStrep(index))->traceIs(text);
    }
    failure_.emplace();
  }

  std::optional<LateFailure> failure_;
};

KEL_DEFINE_TYPE(CrashAgent);

int main(int argc, char** argv) {
  static constexpr ExtraOption_s kOptions[] = {
      {"stop", "PID", "Stop PID, fill test/data, and fail once the log is held up."},
  };
  const auto container =
      agentContainerIs("Crash", argc, argv, false, std::size(kOptions), kOptions);
  container->doAddAgent("Crash", "CrashAgent", "");
  container->doRunAgents();
}
