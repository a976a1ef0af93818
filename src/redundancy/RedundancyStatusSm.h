/*
 * Declares the reactor that carries changes from a source status into the filtered copy. The
 * attribute list ties each watched change to a handler: mode, stages and the read-only state go
 * through handlers that may hold something back, while the remaining fields share one plain copy.
 * The handlers read the current inputs instead of receiving new values, so they can be run again
 * at any time after construction.
 */
#pragma once

#include "redundancy/RedundancyStatusManager.h"

namespace Redundancy::Agent {

// clang-format off
#define REDUNDANCY_STATUS_SM_ATTRS(ATTR)                                      \
  ATTR(Input, 262, const RedundancyStatus, redundancyStatus, RedundancyStatus, \
       KEL_ON(Mode, handleMode)                                               \
       KEL_ON_KEY(SwitchoverStage, handleStage)                               \
       KEL_ON(Protocol, copyUnfiltered)                                       \
       KEL_ON(HwMode, copyUnfiltered)                                         \
       KEL_ON(ActiveCellId, copyUnfiltered)                                   \
       KEL_ON(PeerMode, copyUnfiltered)                                       \
       KEL_ON(PeerActive, copyUnfiltered)                                     \
       KEL_ON(Initialized, copyUnfiltered))                                   \
  ATTR(Input, 264, const Orvel::EntityManager, entityManager, EntityManager,  \
       KEL_ON(LocallyReadOnly, handleReadOnly))                               \
  ATTR(Arg, 265, Kel::Ptr<RedundancyStatus>, filteredStatus, FilteredStatus)  \
  ATTR(Arg, 266, RedundancyStatusManager*, user, User)                        \
  ATTR(Function, 267, handleMode)                                             \
  ATTR(Function, 268, handleStage)                                            \
  ATTR(Function, 269, handleReadOnly)                                         \
  ATTR(Value, 271, bool, initialized, Initialized)                            \
  ATTR(Function, 272, handleInitialized)
// clang-format on

/// The filter itself, by the rules in RedundancyStatusManager.h. `user` is its owner.
class RedundancyStatusSm : public Kel::Reactor {
  // `user` is a plain pointer that handleStage() follows without a null check, so it must outlive
  // the reactor. The manager passes itself and owns the reactor.
  KEL_REACTOR(RedundancyStatusSm, REDUNDANCY_STATUS_SM_ATTRS)
  KEL_CONSTRUCTOR(redundancyStatus, entityManager, filteredStatus, user)

  RedundancyStatusSm(const Kel::Ptr<const RedundancyStatus>& source,
                     const Kel::Ptr<const Orvel::EntityManager>& entityManager,
                     Kel::Ptr<RedundancyStatus> filtered, RedundancyStatusManager* user);
  // Takes the constructor's parameters but uses only the source; the entity manager, the copy and
  // the user stay as they were.
  void kelAdopt(const Kel::Ptr<const RedundancyStatus>& source,
                const Kel::Ptr<const Orvel::EntityManager>&, const Kel::Ptr<RedundancyStatus>&,
                RedundancyStatusManager*) {
    redundancyStatusIs(source);
  }

  void handleMode();
  void handleStage(const Kel::String& stageName);
  // Acts only when writing is possible. A turn to read-only leaves the copy alone, even if it is
  // already active.
  void handleReadOnly();
  void handleInitialized();

 private:
  // Copies all six fields whichever one changed. Mode and stages are left out, because copying
  // them here would bypass the filter.
  void copyUnfiltered();
  bool tooEarly() const;
};

inline constexpr Kel::Factory<RedundancyStatusSm> redundancyStatusSmFactory;

}  // namespace Redundancy::Agent
