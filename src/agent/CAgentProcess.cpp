// What an agent does to its process as a whole.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "agent/CAgent.h"
#include "agent/Trace.h"
#include "platform/Olk/Tokenizer.h"

namespace Vantrel {
namespace {

constexpr const char* kNrOpenPath = "/proc/sys/fs/nr_open";

/// `wanted`, lowered to the system's maximum if that can be read.
U32 withinSystemFdLimit(U32 wanted) {
  // The mode "e" keeps the descriptor from being inherited across exec. The pointer calls fclose()
  // only if the file was opened.
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(kNrOpenPath, "re"), std::fclose);
  U32 maximum = 0;
  if (file && std::fscanf(file.get(), "%u", &maximum) == 1) return std::min(wanted, maximum);
  std::fprintf(stderr, "Failed to %s %s due to %s\n", file ? "read nrOpenLimit from" : "open",
               kNrOpenPath, std::strerror(errno));
  return wanted;
}

// The setting is a list split at blanks and commas: "Foo,Bar" holds for Foo and for Bar, and a "*"
// anywhere in it holds for every agent.
bool debuggerIsAwaitedFor(const Kel::String& agentName) {
  const char* const setting = std::getenv("AGENT_WAIT_FOR_GDB");
  if (!setting) return false;
  for (const auto& name : Olk::Tokenizer(setting, " ,")) {
    if (name == "*" || agentName == name) return true;
  }
  return false;
}

}  // namespace

void CAgent::setMaxFdLimit(U32 maxFds) {
  const U32 limit = withinSystemFdLimit(maxFds);
  // The soft and the hard limit move together. Raising the hard one takes privilege; without it
  // setrlimit() fails and both limits stay as they were.
  const rlimit limits = {.rlim_cur = limit, .rlim_max = limit};
  const char* const subject =
      "void Vantrel::CAgent::setMaxFdLimit(U32) Max File Descriptors ( RLIMIT_NOFILE ) that "
      "can be opened by the process ";
  if (::setrlimit(RLIMIT_NOFILE, &limits) == 0) {
    AGENT_TRACE(5, subject, "has been set to ", limit);
  } else {
    AGENT_TRACE(5, subject, "could not be set to ", limit, " due to ", std::strerror(errno));
  }
}

void CAgent::waitForDebugger() {
  if (stoppedForDebugger() || !debuggerIsAwaitedFor(agentOrvelName())) return;
  // Set before stopping, so that a further call after the process resumes returns at once.
  stoppedForDebuggerIs(true);
  AGENT_TRACE(0, "AGENT_WAIT_FOR_GDB: ", agentOrvelName(), ":", ::getpid(), " stopped");
  // SIGSTOP can't be caught or ignored. The process stands still until it is continued, which is
  // why its pid is traced first.
  std::raise(SIGSTOP);
  AGENT_TRACE(0, "AGENT_WAIT_FOR_GDB: ", agentOrvelName(), ":", ::getpid(), " resumed");
}

}  // namespace Vantrel
