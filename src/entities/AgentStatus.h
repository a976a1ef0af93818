// The entities through which an agent reports to the state database, and is answered by it.

#pragma once

#include "platform/Kel/Kit.h"

namespace Agent {

#define AGENT_STATUS_ATTRS(ATTR)                                \
  ATTR(Value, 258, double, warmupReport, WarmupReport)          \
  ATTR(Value, 259, U32, pid, Pid)                               \
  ATTR(Counter, 260, U32, startCount, StartCount)               \
  ATTR(Value, 261, double, startTime, StartTime)                \
  ATTR(Value, 262, bool, ready, Ready)                          \
  ATTR(Counter, 263, U32, gcovDataFlushed, GcovDataFlushed)     \
  ATTR(Counter, 264, U32, gcovClearComplete, GcovClearComplete) \
  ATTR(Value, 265, Kel::String, agentSockName, AgentSockName)

/// What an agent says of itself. `warmupReport` is the warm-up request that it answered last.
class Status : public Kel::Entity {
  KEL_LOGGED_ENTITY(Status, AGENT_STATUS_ATTRS)
};

#define AGENT_PING_RESPONSE_ATTRS(ATTR)                \
  ATTR(Value, 258, double, pingResponse, PingResponse) \
  ATTR(Value, 259, U32, pid, Pid)

/// An agent's answer to the state database's liveness probe.
class PingResponse : public Kel::Entity {
  KEL_LOGGED_ENTITY(PingResponse, AGENT_PING_RESPONSE_ATTRS)
};

#define AGENT_SYNC_STATUS_ATTRS(ATTR) ATTR(Value, 258, U32, syncResponseRound, SyncResponseRound)

/// The round of an agent's flush barrier that the state database has answered.
class SyncStatus : public Kel::Entity, public Kel::HashMapMember {
  KEL_LOGGED_ENTITY(SyncStatus, AGENT_SYNC_STATUS_ATTRS)
};

#define AGENT_SYNC_STATUS_ROOT_ATTRS(ATTR) ATTR(Members, 258, SyncStatus, status, Status)

/// The answers to all agents, by agent name.
class SyncStatusRoot : public Kel::Entity {
  KEL_LOGGED_ENTITY(SyncStatusRoot, AGENT_SYNC_STATUS_ROOT_ATTRS)
};

inline constexpr Kel::Factory<Status> statusFactory;
inline constexpr Kel::Factory<PingResponse> pingResponseFactory;
inline constexpr Kel::Factory<SyncStatus> syncStatusFactory;
inline constexpr Kel::Factory<SyncStatusRoot> syncStatusRootFactory;

}  // namespace Agent
