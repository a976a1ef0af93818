// The agent program that the tests of whole processes start. Its agents stay cold for as long as
// the environment holds COLD=1.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "agent/CAgent.h"
#include "base/Time.h"
#include "container/VantrelLib.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Clock.h"
#include "platform/Kel/Define.h"
#include "runtime/HashMap2018.h"
#include "stats/AgentFwkStatsSm.h"
#include "stats/AgentHashMapStatsSm.h"

/// Work that makes itself the slowest that the event loop has run, however slow that was, and runs
/// again and again so that nothing later takes its place.
class SlowWork : public Kel::Clock::NotifieeConst {
 public:
  static constexpr double kPeriod = 0.05;

  // The callback is only stored here. It runs from the first onTime(), which is due at once
  // because timeMin is set to the current time.
  explicit SlowWork(std::function<void()> first) : first_(std::move(first)) {
    notifierIs(Kel::activityManager()->clock());
    isRegisteredNotifieeIs(true);
    timeMinIs(Kel::System::currentTime());
  }

 private:
  void onTime() override {
    // Emptying first_ as it is taken makes the callback run once, though onTime() keeps firing.
    if (first_) std::exchange(first_, nullptr)();
    const Kel::ActivityManagerStatus& status = *Kel::activityManager()->status();
    // Spins only while some other activity holds the record for the longest run. Once this type's
    // own name is recorded, later firings cost almost nothing until something slower displaces it.
    if (status.maxActivityName() != Kel::demangle(typeid(*this))) {
      // Twice the record plus kPeriod beats the record even when that is still zero: a maximum of
      // 0.2 s gives a spin of 0.45 s. The loop blocks instead of yielding, so the whole time
      // counts as one run of this activity.
      const double end = Dravo::monotonicTime() + 2 * status.maxActivityTime() + kPeriod;
      while (Dravo::monotonicTime() < end) {
      }
    }
    // Counted from the end of the spin, so other activities get a gap of kPeriod however long this
    // run took.
    timeMinIs(Kel::System::currentTime() + kPeriod);
  }

  std::function<void()> first_;
};

class TestAgent : public Vantrel::CAgent {
  KEL_ENTITY(TestAgent, KEL_NO_ATTRS)

  void doPreInit() override { warmupReportingIntervalIs(0.05); }

  void doInit() override {
    if (extraArg()->extraArgHas("lazy")) CAgent::doInit();
    std::fprintf(stderr, "%s started\n", name().charPtr());
    if (extraArg()->extraArgHas("read")) mountData("r");
    if (extraArg()->extraArgHas("fill")) mountData("wc");
    if (extraArg()->extraArgHas("stats")) measureItself();
  }

  void doUpdateWarm() override {
    CAgent::doUpdateWarm();
    // Has to follow the base call, so that this value is the one that stands.
    if (Kel::String(std::getenv("COLD")) == "1") warmIs(false);
  }

  /// Writes far more than the sockets hold, so that most of it waits when the flush is requested.
  void doMountsComplete(Orvel::MountStatus,
                        const Kel::Ptr<Orvel::EntityManager>& manager) override {
    // A mount made for "read" alone ends here and writes nothing.
    if (!extraArg()->extraArgHas("fill")) return;
    const auto data = manager->getEntity<Agent::GlobalConfigDir>("test/data");
    // Over 8000 bytes for each of 300 entries makes about 2.4 MB. The option's text comes last, so
    // a reader that finds it has the tail of the entry.
    const Kel::String text = std::string(8000, 'x') + extraArg()->extraArg("fill").stdString();
    for (int index = 0; index < 300; ++index) {
      data->agentGlobalConfigIs(Kel::valueToStrep(index))->traceIs(text);
    }
    flushEntityLog();
  }

  // SIGKILL cannot be caught, so no destructor or exit handler gets to send anything more.
  void handleFlushEntityLogComplete() override { std::raise(SIGKILL); }

 private:
  /// The collectors come after doInit(), and the slow work after them.
  void measureItself() {
    // Must be a number that fits U16, as std::stoi throws on other text. A value of 3 fills keys
    // 0, 1 and 2.
    const U16 entries = std::stoi(extraArg()->extraArg("stats").stdString());
    for (U16 key = 0; key < entries; ++key) Kel::Kit::valueIs(known_, key, S16{1});
    slowWork_.emplace([this] {
      if (const auto collector = agentFwkStatsSm()) collector->pollPeriodIs(SlowWork::kPeriod);
      if (const auto collector = agentHashMapStatsSm()) collector->pollPeriodIs(SlowWork::kPeriod);
      std::fprintf(stderr, "%s measures itself\n", name().charPtr());
    });
  }

  void mountData(const char* mode) {
    const auto mounts = entityManager()->getMountGroup(this);
    mounts->doMount({"test/data", "Agent::GlobalConfigDir", mode});
    mounts->doClose();
  }

  Kel::HashMap2018<U16, S16> known_;
  // Stays empty without "stats". Declared last, it is destroyed before the other members, and its
  // callback holds this agent's pointer.
  std::optional<SlowWork> slowWork_;
};

KEL_DEFINE_TYPE(TestAgent);

int main(int argc, char** argv) {
  static constexpr ExtraOption_s kOptions[] = {
      {"also", "NAME", "Host a second agent."},
      {"fill", "TEXT", "Fill test/data with texts that end in TEXT, flush, and die at once."},
      {"lazy", nullptr, "Do without a doInit() of its own."},
      {"read", nullptr, "Mount test/data without creating it."},
      {"stats", "ENTRIES", "Keep a map of ENTRIES, publish statistics often, and work slowly."},
  };
  const auto container = agentContainerIs("Test", argc, argv, false, std::size(kOptions), kOptions);
  // Decided before any agent is added, and so before a doInit() can mount.
  container->passiveMountIs(container->orvelFd() != container->kNoFd);
  container->doAddAgent("Test", "TestAgent", "");
  if (const Kel::String second = container->extraArg()->extraArg("also"); !second.empty()) {
    container->doAddAgent(second, "TestAgent", "");
  }
  container->doRunAgents();
}
