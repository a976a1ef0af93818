#include "agent/AgentGlobalConfigReactor.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "agent/TimeStamp.h"
#include "agent/Trace.h"
#include "platform/Coverage/Coverage.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/TraceFacilityMan.h"
#include "runtime/Exception.h"

KEL_DEFINE_TYPE(Vantrel::AgentGlobalConfigReactor);

namespace Vantrel {
namespace {

constexpr const char* kCoverageLibrary = "libGcovWrapper.so";

void setEnv(const Kel::String& item) {
  AGENT_TRACE(5, "setEnv setting ", item);
  const std::size_t equals = item.pos(0, '=');
  if (equals == Kel::String::npos) {
    AGENT_TRACE(1, "Bad environment value ", item);
    return;
  }
  ::setenv(item.substr(0, equals).charPtr(), item.substr(equals + 1).charPtr(), /*overwrite=*/1);
}

/// False, after a trace in the name of `caller`, if the library or its function is not there.
bool callCoverageLibrary(const char* function, const char* caller) {
  // Closing the handle leaves the library, and its counts, in memory.
  const std::unique_ptr<void, int (*)(void*)> library(
      ::dlopen(kCoverageLibrary, RTLD_NOW | RTLD_NODELETE), ::dlclose);
  if (!library) {
    AGENT_TRACE(9, caller, " unable to dlopen ", kCoverageLibrary);
    return false;
  }
  const auto action = reinterpret_cast<void (*)()>(::dlsym(library.get(), function));
  if (!action) {
    AGENT_TRACE(9, caller, " no method ", function, " in ", kCoverageLibrary);
    return false;
  }
  action();
  return true;
}

}  // namespace

AgentGlobalConfigReactor::AgentGlobalConfigReactor(
    const Kel::Ptr<const Agent::GlobalConfig>& config, Kel::Ptr<Agent::Status> status,
    const CAgent* agent)
    : agentStatus_(std::move(status)), agent_(agent) {
  agentConfigIs(config);
  handleInitialized();
}

AgentGlobalConfigReactor::~AgentGlobalConfigReactor() { handleDestroyed(); }

void AgentGlobalConfigReactor::handleInitialized() {
  AGENT_TRACE(8, "handleInitialized");
  initializedIs(true);
  handleTrace();
  handleFlushGcovData();
  if (!agentConfig()->tracefile().empty()) handleTracefile();
  handleEnvironment();
}

void AgentGlobalConfigReactor::handleDestroyed() {
  AGENT_TRACE(8, "handleDestroyed");
  doProcessTrace("");
  doProcessTracefile("");
}

void AgentGlobalConfigReactor::handleTrace() {
  if (!initialized()) return;
  AGENT_TRACE(5, "handleTrace");
  doProcessTrace(agentConfig()->trace());
}

void AgentGlobalConfigReactor::doProcessTrace(const Kel::String& trace) {
  AGENT_TRACE(2, "doProcessTrace traceHandled=", traceHandled(), " trace=", trace);
  if (traceHandled() || !trace.empty()) {
    ::setenv("TRACE", trace.charPtr(), /*overwrite=*/1);
    Kel::Entity::singleton<Kel::TraceFacilityMan>()->doReadEnvironment();
  }
  traceHandledIs(true);
}

void AgentGlobalConfigReactor::handleTracefile() {
  if (!initialized()) return;
  AGENT_TRACE(5, "handleTracefile");
  doProcessTracefile(agentConfig()->tracefile());
}

void AgentGlobalConfigReactor::doProcessTracefile(const Kel::String& path) {
  AGENT_TRACE(2, "doProcessTracefile ", path);
  const auto facility = Kel::Entity::singleton<Kel::TraceFacilityMan>();
  if (!path.empty()) {
    try {
      const Kel::Expect expected(Kel::kErrnoException);
      facility->traceFilenameIs(path);
      facility->traceToFileIs(true);
      return;
    } catch (const Kel::ErrnoException&) {
      printStampedLine({"Unable to open file. Using stderr."});
    }
  }
  facility->traceToFileIs(false);
  facility->traceFilenameIs("");
}

void AgentGlobalConfigReactor::handleEnvironment() {
  if (!initialized()) return;
  AGENT_TRACE(5, "handleEnvironment");
  if (agentConfig()->environment().empty()) return;
  // Every item ends in a separator here, so that an empty last one is seen too.
  const Kel::String items = agentConfig()->environment() + ":";
  for (std::string_view rest = items; !rest.empty();) setEnv(Dravo::takeItem(rest, ":"));
}

void AgentGlobalConfigReactor::handleFlushGcovData() {
  const char* const signature = "void Vantrel::AgentGlobalConfigReactor::handleFlushGcovData()";
  AGENT_TRACE(8, signature);
  if (!initialized() || !agent()) return;

  const U32 request = agentConfig()->flushGcovData();
  if (std::getenv("ZOLMEX_COVERAGE")) {
    // The linked-in table is flushed whatever the counters say. A flush may add to it.
    for (unsigned index = 0; index < cur_fp; ++index) global_fp[index]();
    AGENT_TRACE(8, "Completed flushing gcov data");
    if (cur_fp != 0) agentStatus()->gcovDataFlushedInc(1);
  } else if (request <= agentStatus()->gcovDataFlushed()) {
    if (request == 0) agentStatus()->gcovDataFlushedIs(0);
    AGENT_TRACE(9, "Already flushed this process, exit");
  } else if (callCoverageLibrary("wy_do_gcov_flush", signature)) {
    AGENT_TRACE(8, "Completed flushing gcov data");
    agentStatus()->gcovDataFlushedInc(1);
  }
}

void AgentGlobalConfigReactor::handleGcovClearReq() {
  const char* const signature = "void Vantrel::AgentGlobalConfigReactor::handleGcovClearReq()";
  AGENT_TRACE(8, signature);
  if (!initialized() || !agent()) {
    AGENT_TRACE(9, signature, " called too early, exit");
    return;
  }

  const U32 request = agentConfig()->gcovClearReq();
  if (request <= agentStatus()->gcovClearComplete()) {
    if (request == 0) agentStatus()->gcovClearCompleteIs(0);
    AGENT_TRACE(9, "Already cleared this process, exit");
  } else if (callCoverageLibrary("wy_do_gcov_clear", signature)) {
    AGENT_TRACE(8, "Completed clearing gcov data");
    agentStatus()->gcovClearCompleteInc(1);
  }
}

}  // namespace Vantrel
