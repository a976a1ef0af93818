#include "mount/MountSyncSm.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Agent::MountSyncSm);

namespace Agent {
namespace {

// The filter's: the synchroniser is part of its story.
constinit Kel::TraceHandle trace("DirFilterSm");

}  // namespace

MountSyncSm::MountSyncSm(Orvel::Mounter* agent, const Kel::Ptr<const DirFilterStatus>& status,
                         Orvel::MountStatus mountStatus, Kel::Ptr<Orvel::EntityManager> em)
    : agent_(agent), mountStatus_(mountStatus), em_(std::move(em)) {
  DRAVO_ASSERT(agent_, "a mount synchroniser needs the mounter to complete");
  DRAVO_ASSERT(status, "a mount synchroniser needs the directory filter's status");
  statusIs(status);
  handleInitialized();
}

void MountSyncSm::handleInitialized() {
  KEL_TRACE(trace, 0, "void Agent::MountSyncSm::handleInitialized()");
  if (initialized()) return;
  initializedIs(true);
  handleDirFilterStatus();
}

void MountSyncSm::handleDirFilterStatus() {
  KEL_TRACE(trace, 0, "void Agent::MountSyncSm::handleDirFilterStatus()");
  if (!initialized() || notified()) return;
  if (const auto filter = status(); !filter || !filter->ready()) return;
  // Marked before the call, so that the mounter, calling back into this machine, cannot complete
  // twice; taken back if it throws, so that the call is made again. The mounter may let go of
  // this machine in there.
  const Kel::Ptr<const MountSyncSm> alive = this;
  notifiedIs(true);
  try {
    agent()->doMountsComplete(mountStatus(), em());
  } catch (...) {
    notifiedIs(false);
    throw;
  }
}

}  // namespace Agent
