// What the container does to its process: the environment's settings, and daemonising.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/File.h"
#include "base/Time.h"
#include "container/AgentContainer.h"
#include "platform/Kel/System.h"
#include "platform/ZovuRor/WatchdogEnable.h"

namespace Vantrel {
namespace {

// These two are wishes, so a refusal is ignored. They remove their variable, which is not meant for
// the processes that the agent starts.

void setResourceLimit(const char* variable, int resource) {
  const char* const text = std::getenv(variable);
  if (!text) return;
  char* end = nullptr;
  const auto value = static_cast<rlim_t>(std::strtol(text, &end, 0));  // -1 is unlimited.
  if (end != text) {
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
  }
  ::unsetenv(variable);
}

void setProcFile(const char* variable, const char* path) {
  const char* const text = std::getenv(variable);
  if (!text) return;
  Dravo::writeFile(path, text);
  ::unsetenv(variable);
}

void becomeDaemon() {
  const std::string stamp = Dravo::timeStamp();
  const auto check = [&](int result, const char* failure) {
    if (result >= 0) return result;
    std::fprintf(stderr, "%s%s%d\n", stamp.c_str(), failure, errno);
    std::exit(EXIT_FAILURE);
  };

  if (check(::fork(), "Error backgrounding (fork1)") != 0) ::_exit(0);
  check(::setsid(), "Error backgrounding (setsid)");
  // A process that does not lead its session can never acquire a terminal.
  if (check(::fork(), "Error backgrounding (fork2)") != 0) ::_exit(0);
  check(::chdir("/"), "Could  not change directory to / ");

  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int null = ::open("/dev/null", standard == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null < 0 || null == standard) continue;
    ::dup2(null, standard);
    ::close(null);
  }
}

}  // namespace

void AgentContainer::handleInitialized() {
  initializedIs(true);
  if (const char* seconds = std::getenv("AGENT_CLOCK_ADJUST")) {
    Kel::System::doSetCurrentTime(Kel::System::currentTime() + std::strtol(seconds, nullptr, 0));
  }
  extraArgIs("extraArgs");
  setResourceLimit("AGENT_RLIMIT_CORE", RLIMIT_CORE);
  setResourceLimit("AGENT_RLIMIT_RSS", RLIMIT_RSS);
  setProcFile("AGENT_OOM_SCORE_ADJ", "/proc/self/oom_score_adj");
  setProcFile("AGENT_LATENCY_SENSITIVE", "/proc/self/latency_sensitive");
  Kel::allocate<ZovuRor::WatchdogEnable>()->enabledIs(true);
}

void AgentContainer::daemonizeIs(bool daemonize) {
  if (daemonize) becomeDaemon();
  daemonize_ = daemonize;
}

}  // namespace Vantrel
