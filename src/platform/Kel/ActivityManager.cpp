#include "platform/Kel/ActivityManager.h"

#include <cstdio>
#include <cstdlib>

#include "base/Text.h"
#include "base/Time.h"
#include "platform/Kel/AttrLog/Connection.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/EventLoop.h"

namespace Kel {
namespace {

// How long the end waits for a state database that does not read.
constexpr double kLastSendSeconds = 1;

// Calls no handlers and skips the exit's destructors: the handler has left its objects in a state
// that nobody planned for. What the process has already written for the state database still goes,
// or else a process that fails at every start would never be seen to start.
[[noreturn]] void endProcess(const std::string& reason) {
  std::fprintf(stderr, "%sUnhandled %s\n", Dravo::timeStamp().c_str(), reason.c_str());
  std::fflush(nullptr);
  try {
    NboAttrLog::Connection::sendQueuedBeforeEnd(kLastSendSeconds);
  } catch (...) {
    // Whatever has not gone by now is lost; the end stays the same.
  }
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

KEL_DEFINE_TYPE(Kel::ActivityConfig);
KEL_DEFINE_TYPE(Kel::ActivityManagerConfig);
KEL_DEFINE_TYPE(Kel::ActivityManager);

void ActivityManager::activityWaitCounterIs(U64* counter) {
  eventLoop().activityWaitCounterIs(counter);
}

void ActivityManager::handleLockCheck() { eventLoop().lockCheckIs(enableSmartPtrLockCheck()); }

Ptr<ActivityManager> activityManager() { return Entity::singleton<ActivityManager>(); }

void System::doRun() {
  const LockAnchor guard(ActivityLock::instance());
  const Ptr<const ActivityManagerConfig> config = ActivityFacility::activityManagerConfig();
  const double start = Dravo::monotonicTime();
  const auto timeLeft = [&] {
    const double allowed = config->executionTime();
    return allowed == kEndOfTime ? allowed : start + allowed - Dravo::monotonicTime();
  };
  try {
    for (double left; (left = timeLeft()) > 0;) eventLoop().runOnce(left);
  } catch (const std::exception& error) {
    endProcess(Dravo::concat(Dravo::typeName(typeid(error)), ": ", error.what()));
  } catch (...) {
    endProcess("exception of unknown type");
  }
}

}  // namespace Kel
