#pragma once

#include "platform/Kel/Kit.h"

namespace Election {

#define ELECTION_REDUNDANCY_MODE_VALUES(VALUE) \
  VALUE(electionUndecided, 0)                  \
  VALUE(electionStandby, 1)                    \
  VALUE(electionActive, 2)

/// What the election between the supervisors has made of one of them.
KEL_ENUM(RedundancyMode, ELECTION_REDUNDANCY_MODE_VALUES);

}  // namespace Election

namespace Redundancy {

#define REDUNDANCY_MODE_VALUES(VALUE) \
  VALUE(redundancyModeUnknown, 0)     \
  VALUE(redundancyModeStandby, 3)     \
  VALUE(redundancyModeSwitchover, 4)  \
  VALUE(redundancyModeActive, 5)
KEL_ENUM(RedundancyMode, REDUNDANCY_MODE_VALUES);

#define REDUNDANCY_PROTOCOL_VALUES(VALUE) \
  VALUE(redundancyProtocolUnknown, 0)     \
  VALUE(redundancyProtocolSingle, 1)      \
  VALUE(redundancyProtocolRestart, 2)     \
  VALUE(redundancyProtocolSso, 3)

/// How a standby takes over: there is none, by starting its agents, or with agents that are ready.
KEL_ENUM(RedundancyProtocol, REDUNDANCY_PROTOCOL_VALUES);

#define REDUNDANCY_ROLE_NAME_VALUES(VALUE) \
  VALUE(redundancyRoleAny, 0)              \
  VALUE(redundancyRoleActive, 1)           \
  VALUE(redundancyRoleStandby, 2)

/// The supervisors on which a process is meant to run.
KEL_ENUM(RedundancyRoleName, REDUNDANCY_ROLE_NAME_VALUES);

// A value from its name or its ordinal. These raise the range error for one that is not listed.
RedundancyProtocol RedundancyProtocolInstance(const Kel::String& name);
RedundancyProtocol RedundancyProtocolInstance(unsigned ordinal);
RedundancyRoleName RedundancyRoleNameInstance(const Kel::String& name);

#define REDUNDANCY_STATUS_ATTRS(ATTR)                                 \
  ATTR(Value, 258, RedundancyProtocol, protocol, Protocol)            \
  ATTR(Value, 259, RedundancyMode, mode, Mode)                        \
  ATTR(Map, 260, Kel::String, bool, switchoverStage, SwitchoverStage) \
  ATTR(Value, 261, Election::RedundancyMode, hwMode, HwMode)          \
  ATTR(Value, 262, U32, activeCellId, ActiveCellId)                   \
  ATTR(Value, 263, Election::RedundancyMode, peerMode, PeerMode)      \
  ATTR(Value, 264, bool, peerActive, PeerActive)                      \
  ATTR(Value, 265, bool, switchoverCapable, SwitchoverCapable)        \
  ATTR(Value, 266, RedundancyMode, peerState, PeerState)              \
  ATTR(Value, 267, bool, initialized, Initialized)

/// Where one cell stands in its pair. `switchoverStage` holds true for each stage that a switchover
/// has reached.
class RedundancyStatus : public Kel::Entity {
  KEL_LOGGED_ENTITY(RedundancyStatus, REDUNDANCY_STATUS_ATTRS)
};

inline constexpr Kel::Factory<RedundancyStatus> redundancyStatusFactory;

}  // namespace Redundancy
