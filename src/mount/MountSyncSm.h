#pragma once

#include "mount/DirFilterSm.h"
#include "platform/Orvel/Mounter.h"

namespace Agent {

#define AGENT_MOUNT_SYNC_SM_ATTRS(ATTR)                                                         \
  ATTR(Arg, 130, Orvel::Mounter*, agent, Agent)                                                 \
  ATTR(Input, 131, const DirFilterStatus, status, Status, KEL_ON(Ready, handleDirFilterStatus)) \
  ATTR(Arg, 132, Orvel::MountStatus, mountStatus, MountStatus)                                  \
  ATTR(Arg, 133, Kel::Ptr<Orvel::EntityManager>, em, Em)                                        \
  ATTR(Value, 134, bool, notified, Notified)                                                    \
  ATTR(Function, 135, handleDirFilterStatus)                                                    \
  ATTR(Function, 136, handleInitialized)                                                        \
  ATTR(Value, 137, bool, initialized, Initialized)

/// Holds back a mounter's completion until a directory filter is ready: then calls
/// `agent->doMountsComplete(mountStatus, em)`, once, inside the notification of `ready`, or at
/// once if the filter is ready already. It holds no reference to `agent`, which must outlive it.
///
/// Should the mounter throw, the call counts as not made, and the next run of
/// handleDirFilterStatus() with the filter ready makes it again.
class MountSyncSm : public Kel::Reactor {
  KEL_REACTOR(MountSyncSm, AGENT_MOUNT_SYNC_SM_ATTRS)
  KEL_CONSTRUCTOR(agent, status, mountStatus, em)

  MountSyncSm(Orvel::Mounter* agent, const Kel::Ptr<const DirFilterStatus>& status,
              Orvel::MountStatus mountStatus, Kel::Ptr<Orvel::EntityManager> em);

  void handleInitialized();
  void handleDirFilterStatus();
};

inline constexpr Kel::Factory<MountSyncSm> mountSyncSmFactory;

}  // namespace Agent
