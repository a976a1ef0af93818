// The two mounts that a container waits for before it creates its agents.

#pragma once

#include "agent/RedundancyStatusMounter.h"
#include "container/AgentContainer.h"

namespace Vantrel {

inline constexpr char kLogConfigPath[] = "logging/config";

#define VANTREL_LOG_MOUNTER_ATTRS(ATTR) ATTR(Arg, 386, AgentContainer*, ac, Ac)

/// Hands the log configuration to the log manager, and tells the container that owns it.
class LogMounter : public Orvel::Mounter {
  KEL_ENTITY(LogMounter, VANTREL_LOG_MOUNTER_ATTRS)
  KEL_CONSTRUCTOR(name, ac)
  LogMounter(Kel::Name name, AgentContainer* ac) : Mounter(std::move(name)), ac_(ac) {}

  void doMountsComplete(Orvel::MountStatus status,
                        const Kel::Ptr<Orvel::EntityManager>& em) override;
};

#define VANTREL_REDUNDANCY_STATUS_CONTAINER_MOUNTER_ATTRS(ATTR) \
  ATTR(Arg, 514, AgentContainer*, container, Container)

/// Gives the container that owns it the redundancy status: filtered, except in the state database.
class RedundancyStatusContainerMounter : public RedundancyStatusMounter {
  KEL_ENTITY(RedundancyStatusContainerMounter, VANTREL_REDUNDANCY_STATUS_CONTAINER_MOUNTER_ATTRS)
  KEL_CONSTRUCTOR(name, pathname, redundancyStatusProvider, container)
  RedundancyStatusContainerMounter(Kel::Name name, Kel::String pathname, bool provider,
                                   AgentContainer* container)
      : RedundancyStatusMounter(std::move(name), std::move(pathname), provider),
        container_(container) {}

  void doStoreStatus(const Kel::Ptr<Redundancy::RedundancyStatus>& redStatus) override;
};

}  // namespace Vantrel
