/*
 * Runs a profiler on this process as a child, and later interrupts it without waiting. perfPid_
 * holds the child from startPerf() until stopPerf() and is 0 when idle. A child that is given up
 * while it may still run goes to one process-wide Reaper, which polls until it can be reaped, so
 * that it does not stay a zombie.
 */
#include "stats/AgentPerf.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Immortal.h"
#include "base/Text.h"
#include "platform/Kel/Clock.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

namespace Agent {
namespace {

constinit Kel::TraceHandle traceHandle("AgentPerf");

/// Reaps the child if it has ended.
bool gone(pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; }

/// Looks after the profilers that nobody owns any more, until they have ended.
class Reaper : public Kel::Clock::NotifieeConst {
 public:
  Reaper() {
    notifierIs(Kel::Entity::singleton<Kel::Clock>());
    isRegisteredNotifieeIs(true);
  }

  void adopt(pid_t child) {
    children_.push_back(child);
    // Checks at once, and sets the timer if a child remains.
    onTime();
  }

 private:
  static constexpr double kPeriod = 0.25;

  void onTime() override {
    // gone() is also true when waitpid() fails, so a number that is no longer a child of this
    // process is dropped, not polled for ever.
    std::erase_if(children_, gone);
    // With no children left no new time is set, and the polling rests until the next adopt().
    if (!children_.empty()) timeMinIs(Kel::System::currentTime() + kPeriod);
  }

  std::vector<pid_t> children_;
};

/// Returns 0, or the error of either the fork or the exec. The child can be interrupted even if
/// this process blocks or ignores the signal.
int spawn(std::vector<std::string> arguments, pid_t& child) {
  // These pointers lead into `arguments`, which must stay unchanged until the spawn; a null ends
  // the list.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // The set serves twice: empty, as the child's signal mask; then with SIGINT, as the signals put
  // back to their default action.
  sigset_t signals;
  ::sigemptyset(&signals);
  ::posix_spawnattr_setsigmask(&attributes, &signals);
  ::sigaddset(&signals, SIGINT);
  ::posix_spawnattr_setsigdefault(&attributes, &signals);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int error = ::posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace

KEL_DEFINE_TYPE(Agent::AgentPerf);

AgentPerf::~AgentPerf() {
  if (recording()) Dravo::immortal<Reaper>().adopt(perfPid_);
}

void AgentPerf::startPerf() {
  if (recording()) {
    KEL_TRACE(traceHandle, 9, "perf has alreay been started");
    return;
  }
  // By default this gives "/usr/bin/perf record -g -p 4321 -o /tmp/perf.data" in a process
  // numbered 4321.
  const std::vector<std::string> arguments = {
      profiler_.stdString(),  "record", "-g", "-p", std::to_string(::getpid()), "-o",
      outputFile_.stdString()};
  std::string commandLine;
  for (const std::string& argument : arguments) commandLine += argument + ' ';
  KEL_TRACE(traceHandle, 9, "Running: ", profiler_, commandLine);

  pid_t child;
  const int error = spawn(arguments, child);
  if (error == EAGAIN || error == ENOMEM) {
    KEL_TRACE(traceHandle, 9, "Error: failed to fork() ");
  } else if (error) {
    KEL_TRACE(traceHandle, 9, "Error: execvp() failed, ", std::strerror(error));
  } else {
    perfPid_ = child;
    KEL_TRACE(traceHandle, 9, "Forked child to run perf, pid is ", child);
  }
}

void AgentPerf::stopPerf() {
  if (!recording()) return;
  // Cleared first, so this is idle whatever happens below.
  const pid_t child = std::exchange(perfPid_, 0);
  KEL_TRACE(traceHandle, 9, "Stopping perf, pid ", child);
  // A reaped child's number may pass to another process, so no signal is sent once gone() has
  // reaped it.
  if (gone(child)) return;
  if (::kill(child, SIGINT) != 0) KEL_TRACE(traceHandle, 9, "Failed to kill perf");
  Dravo::immortal<Reaper>().adopt(child);
}

}  // namespace Agent
