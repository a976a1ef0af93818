// The entities through which the state database configures and probes an agent.

#pragma once

#include "platform/Kel/Kit.h"

namespace Agent {

#define AGENT_GLOBAL_CONFIG_ATTRS(ATTR)                   \
  ATTR(Value, 258, Kel::String, trace, Trace)             \
  ATTR(Value, 259, Kel::String, tracefile, Tracefile)     \
  ATTR(Value, 260, Kel::String, environment, Environment) \
  ATTR(Counter, 261, U32, flushGcovData, FlushGcovData)   \
  ATTR(Counter, 262, U32, gcovClearReq, GcovClearReq)

/// One agent's trace and environment settings, and its requests concerning coverage data.
class GlobalConfig : public Kel::Entity, public Kel::HashMapMember {
  KEL_LOGGED_ENTITY(GlobalConfig, AGENT_GLOBAL_CONFIG_ATTRS)
  static constexpr bool kelMemberOnly = true;
};

#define AGENT_GLOBAL_CONFIG_DIR_ATTRS(ATTR) \
  ATTR(Members, 258, GlobalConfig, agentGlobalConfig, AgentGlobalConfig)

/// The settings of all agents, by agent name.
class GlobalConfigDir : public Kel::Entity {
  KEL_LOGGED_ENTITY(GlobalConfigDir, AGENT_GLOBAL_CONFIG_DIR_ATTRS)
};

#define AGENT_CONFIG_ATTRS(ATTR)                                      \
  ATTR(Custom, 258, double, warmupReportRequest, WarmupReportRequest) \
  ATTR(Counter, 259, U32, allocTrackRequest, AllocTrackRequest)

/// Requests for an agent's warm-up report and for a snapshot of its allocations.
class Config : public Kel::Entity {
  KEL_LOGGED_ENTITY(Config, AGENT_CONFIG_ATTRS)

  /// The request is a time, and only grows.
  void warmupReportRequestIs(double request);
  /// Decides what the setter stores. Never notifies.
  void warmupReportRequestExternalIs(double request);
};

#define AGENT_PING_REQUEST_ATTRS(ATTR) ATTR(Value, 258, double, pingRequest, PingRequest)

/// The liveness probe: the time at which the state database issued it.
class PingRequest : public Kel::Entity {
  KEL_LOGGED_ENTITY(PingRequest, AGENT_PING_REQUEST_ATTRS)
};

#define AGENT_SYNC_CONFIG_ATTRS(ATTR) ATTR(Counter, 258, U32, syncRequestRound, SyncRequestRound)

/// The round of the flush barrier that an agent has asked for.
class SyncConfig : public Kel::Entity {
  KEL_LOGGED_ENTITY(SyncConfig, AGENT_SYNC_CONFIG_ATTRS)
};

inline constexpr Kel::Factory<GlobalConfig> globalConfigFactory;
inline constexpr Kel::Factory<GlobalConfigDir> globalConfigDirFactory;
inline constexpr Kel::Factory<Config> configFactory;
inline constexpr Kel::Factory<PingRequest> pingRequestFactory;
inline constexpr Kel::Factory<SyncConfig> syncConfigFactory;

}  // namespace Agent
