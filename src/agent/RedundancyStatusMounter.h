// Mounting the redundancy status of the local cell.

#pragma once

#include "agent/CAgent.h"

namespace Vantrel {

class RedundancyStatusMounter;

#define VANTREL_REDUNDANCY_STATUS_SM_ATTRS(ATTR)                                             \
  ATTR(Input, 130, Redundancy::RedundancyStatus, redundancyStatus, RedundancyStatus,         \
       KEL_ON(Initialized, handleInitialized))                                               \
  ATTR(Arg, 131, RedundancyStatusMounter*, redundancyStatusMounter, RedundancyStatusMounter) \
  ATTR(Function, 132, handleInitialized)

/// Hands a status to the mounter that owns this reactor, when the status becomes initialised.
class RedundancyStatusSm : public Kel::Reactor {
  KEL_REACTOR(RedundancyStatusSm, VANTREL_REDUNDANCY_STATUS_SM_ATTRS)
  KEL_CONSTRUCTOR(redundancyStatus, redundancyStatusMounter)

  RedundancyStatusSm(const Kel::Ptr<Redundancy::RedundancyStatus>& status,
                     RedundancyStatusMounter* mounter);

  void handleInitialized();
};

#define VANTREL_REDUNDANCY_STATUS_MOUNTER_ATTRS(ATTR)                          \
  ATTR(Arg, 386, Kel::String, pathname, Pathname)                              \
  ATTR(Arg, 387, bool, redundancyStatusProvider, RedundancyStatusProvider)     \
  ATTR(Owned, 388, RedundancyStatusSm, redundancyStatusSm, RedundancyStatusSm) \
  ATTR(Function, 389, doStoreStatus)

/// Completes the mount of the status at `pathname`, which the owner requests. On a supervisor a
/// status means nothing until its provider has initialised it, so all others wait for that.
class RedundancyStatusMounter : public Orvel::Mounter {
  KEL_ENTITY(RedundancyStatusMounter, VANTREL_REDUNDANCY_STATUS_MOUNTER_ATTRS)
  KEL_CONSTRUCTOR(name, pathname, redundancyStatusProvider)

  RedundancyStatusMounter(Kel::Name name, Kel::String pathname, bool provider)
      : Mounter(std::move(name)),
        pathname_(std::move(pathname)),
        redundancyStatusProvider_(provider) {}

  void doMountsComplete(Orvel::MountStatus status,
                        const Kel::Ptr<Orvel::EntityManager>& entityManager) override;

  /// Gives the status to the owner and, so as to run only once, removes the mounter from it. The
  /// caller keeps the mounter alive meanwhile.
  virtual void doStoreStatus(const Kel::Ptr<Redundancy::RedundancyStatus>& status);
};

#define VANTREL_REDUNDANCY_STATUS_AGENT_MOUNTER_ATTRS(ATTR) \
  ATTR(Arg, 514, Kel::Ptr<CAgent>, agent, Agent)

/// For an agent that was started without a status. Outside the state database it gets the filtered
/// one.
class RedundancyStatusAgentMounter : public RedundancyStatusMounter {
  KEL_ENTITY(RedundancyStatusAgentMounter, VANTREL_REDUNDANCY_STATUS_AGENT_MOUNTER_ATTRS)
  KEL_CONSTRUCTOR(name, pathname, redundancyStatusProvider, agent)

  RedundancyStatusAgentMounter(Kel::Name name, Kel::String pathname, bool provider,
                               Kel::Ptr<CAgent> agent)
      : RedundancyStatusMounter(std::move(name), std::move(pathname), provider),
        agent_(std::move(agent)) {}

  void doStoreStatus(const Kel::Ptr<Redundancy::RedundancyStatus>& status) override;
};

inline constexpr Kel::Factory<RedundancyStatusSm> redundancyStatusSmFactory;

}  // namespace Vantrel
