// An agent must not take up active duty while it cannot write to the state database. So it follows
// a filtered copy of the redundancy status. While the entity manager is `locallyReadOnly`:
//
// 1. The copy does not enter the active mode.
// 2. The copy takes on only the switchover stages that were declared `orvelIndependent`.
// 3. Every other change passes at once, and nothing that has passed is taken back.
//
// When writing becomes possible, the stages held back follow first and the mode last.

#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Orvel/EntityManager.h"
#include "platform/Redundancy/RedundancyStatus.h"

namespace Redundancy::Agent {

class RedundancyStatusSm;

#define REDUNDANCY_STATUS_MANAGER_ATTRS(ATTR)                                                   \
  ATTR(Arg, 258, Kel::Ptr<const Orvel::EntityManager>, entityManager, EntityManager)            \
  ATTR(Arg, 259, Kel::Ptr<const RedundancyStatus>, redundancyStatus, RedundancyStatus)          \
  ATTR(Owned, 260, RedundancyStatus, filteredStatus, FilteredStatus)                            \
  ATTR(Map, 261, Kel::String, bool, orvelIndependent, OrvelIndependent, handleOrvelIndependent) \
  ATTR(Owned, 262, RedundancyStatusSm, redundancyReactor, RedundancyReactor)                    \
  ATTR(Function, 263, handleOrvelIndependent)                                                   \
  ATTR(Value, 265, bool, initialized, Initialized)                                              \
  ATTR(Function, 266, handleInitialized)

/// Owns the copy, `filteredStatus`, which is filled by the end of the constructor.
class RedundancyStatusManager : public Kel::Entity {
  KEL_ENTITY(RedundancyStatusManager, REDUNDANCY_STATUS_MANAGER_ATTRS)
  KEL_CONSTRUCTOR(entityManager, redundancyStatus)

  RedundancyStatusManager(Kel::Ptr<const Orvel::EntityManager> entityManager,
                          Kel::Ptr<const RedundancyStatus> source);
  ~RedundancyStatusManager() override;

  void handleOrvelIndependent(const Kel::String& stageName);
  void handleInitialized();
};

inline constexpr Kel::Factory<RedundancyStatusManager> redundancyStatusManagerFactory;

}  // namespace Redundancy::Agent
