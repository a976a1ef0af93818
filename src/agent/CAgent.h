// The base class of every agent. The container fills in its settings, calls doPreInit() and sets
// `initialized`. From there the agent starts itself, all on the event loop:
//
//   initialized      it requests its control mounts, and a redundancy status unless it has one
//   mounts complete  it records its identity and creates the reactors that answer for it
//   startupReady     all of that is there, in whichever order it came: doInit() runs, once
//   warm             doUpdateWarm() says so; with no mount pending, its status shows `ready`
//
// The owned objects are only declared here. To create or remove one, include its header.

#pragma once

#include "agent/ExtraArg.h"
#include "entities/AgentConfig.h"
#include "platform/Kel/Kit.h"
#include "platform/KelPelko/EntityManager.h"
#include "platform/Olk/MallocTrimmerSm.h"
#include "platform/Olk/TaskScheduler.h"
#include "platform/Orvel/EntityManager.h"
#include "platform/Orvel/Mounter.h"
#include "redundancy/RedundancyStatusManager.h"

namespace Agent::FwkStats {
class AgentFwkStatsSm;
}

namespace Agent::HashMapStats {
class AgentHashMapStatsSm;
}

namespace Agent::MountStats {
class AgentEntityStats;
}

namespace Agent::Plugin {
class Context;
class Loader;
}  // namespace Agent::Plugin

namespace KelAgentDirectory {
class Registration;
}

namespace Redundancy::Agent {
class SwitchoverGuardSm;
}

namespace Vantrel {

class AgentConfigMounter;
class AgentGlobalConfigDirReactor;
class AgentPingRequestReactor;
class AgentSockNameSm;
class AgentSsoReadyMonitor;
class AgentSyncResponseReactor;
class AgentWarmupReportReactor;
class AllocTrackReactor;
class PeerStatusDirMounter;
class RedundancyStatusAgentMounter;

#define VANTREL_AGENT_CONFIG_MOUNTER_STATES(VALUE) \
  VALUE(mountsNotStarted, 0)                       \
  VALUE(mountsStarted, 1)                          \
  VALUE(mountsCompleted, 2)

#define VANTREL_CAGENT_ATTRS(ATTR)                                                                 \
  ATTR(Value, 386, Kel::Ptr<Olk::TaskSchedulerKelActivity>, scheduler, Scheduler)                  \
  ATTR(Value, 387, Kel::Ptr<Olk::MallocTrimmerSm>, mallocTrimmerSm, MallocTrimmerSm)               \
  ATTR(Value, 388, Kel::String, agentOrvelName, AgentOrvelName)                                    \
  ATTR(Value, 389, Kel::Ptr<ExtraArg>, extraArg, ExtraArg)                                         \
  ATTR(Value, 390, double, warmupReportingInterval, WarmupReportingInterval, 60.0)                 \
  ATTR(Owned, 391, AllocTrackReactor, allocTrackReactor, AllocTrackReactor)                        \
  ATTR(Owned, 392, AgentSockNameSm, agentSockNameSm, AgentSockNameSm)                              \
  ATTR(Owned, 393, AgentWarmupReportReactor, agentWarmupReportReactor, AgentWarmupReportReactor)   \
  ATTR(Custom, 394, Kel::Ptr<Orvel::EntityManager>, entityManager, EntityManager)                  \
  ATTR(Value, 395, Kel::Ptr<KelPelko::EntityManager>, pelkoEntityManager, PelkoEntityManager)      \
  ATTR(Owned, 396, Agent::MountStats::AgentEntityStats, agentEntityStats, AgentEntityStats)        \
  ATTR(Owned, 397, Agent::FwkStats::AgentFwkStatsSm, agentFwkStatsSm, AgentFwkStatsSm)             \
  ATTR(Owned, 398, Agent::HashMapStats::AgentHashMapStatsSm, agentHashMapStatsSm,                  \
       AgentHashMapStatsSm)                                                                        \
  ATTR(Owned, 399, AgentGlobalConfigDirReactor, agentGlobalConfigDirReactor,                       \
       AgentGlobalConfigDirReactor)                                                                \
  ATTR(Owned, 400, AgentPingRequestReactor, agentPingRequestReactor, AgentPingRequestReactor)      \
  ATTR(Owned, 401, AgentConfigMounter, agentConfigMounter, AgentConfigMounter,                     \
       handleAgentConfigMounter)                                                                   \
  ATTR(Effect, 402, AgentConfigMounterState, agentConfigMounterState, AgentConfigMounterState,     \
       evaluateStartupReady)                                                                       \
  ATTR(Function, 403, handleAgentConfigMounter)                                                    \
  ATTR(Function, 404, agentMountPath)                                                              \
  ATTR(Function, 405, agentGlobalCfgName)                                                          \
  ATTR(Function, 406, agentCfgName)                                                                \
  ATTR(Function, 407, agentStsName)                                                                \
  ATTR(Function, 408, agentPingResponseName)                                                       \
  ATTR(Function, 409, agentSyncCfgName)                                                            \
  ATTR(Function, 410, agentSyncCfgOrvelName)                                                       \
  ATTR(Value, 411, Kel::String, agentDirName, AgentDirName)                                        \
  ATTR(Constant, 412, Kel::String, localAgentPluginDirName, LocalAgentPluginDirName,               \
       "localAgentPlugin")                                                                         \
  ATTR(Owned, 413, KelAgentDirectory::Registration, agentDirectory, AgentDirectory)                \
  ATTR(Value, 414, U16, cellId, CellId)                                                            \
  ATTR(Value, 415, Kel::String, sliceId, SliceId)                                                  \
  ATTR(Value, 416, Kel::String, cellPath, CellPath)                                                \
  ATTR(Value, 417, bool, warm, Warm)                                                               \
  ATTR(Owned, 418, AgentSyncResponseReactor, agentSyncResponseReactor, AgentSyncResponseReactor)   \
  ATTR(Effect, 419, Kel::Ptr<Agent::SyncConfig>, syncConfig, SyncConfig, evaluateStartupReady)     \
  ATTR(Value, 420, Kel::Ptr<Agent::SyncConfig>, syncConfigOrvel, SyncConfigOrvel)                  \
  ATTR(Function, 421, doUpdateWarm)                                                                \
  ATTR(Value, 422, bool, autoSetReady, AutoSetReady, true)                                         \
  ATTR(Value, 423, bool, waitForActiveReady, WaitForActiveReady, true)                             \
  ATTR(Function, 424, isPhysicalHardware)                                                          \
  ATTR(Function, 425, shouldWaitForActiveReady)                                                    \
  ATTR(Owned, 426, PeerStatusDirMounter, peerStatusDirMounter, PeerStatusDirMounter)               \
  ATTR(Function, 427, handlePeerStatusReady)                                                       \
  ATTR(Owned, 428, Redundancy::Agent::SwitchoverGuardSm, switchoverGuardSm, SwitchoverGuardSm)     \
  ATTR(Owned, 429, AgentSsoReadyMonitor, agentSsoReadyMonitor, AgentSsoReadyMonitor)               \
  ATTR(Value, 430, bool, redundancyStatusProvider, RedundancyStatusProvider)                       \
  ATTR(Owned, 431, RedundancyStatusAgentMounter, redundancyStatusMounter, RedundancyStatusMounter) \
  ATTR(Effect, 432, Kel::Ptr<Redundancy::RedundancyStatus>, redundancyStatus, RedundancyStatus,    \
       evaluateStartupReady)                                                                       \
  ATTR(Value, 433, Kel::Ptr<Redundancy::Agent::RedundancyStatusManager>, redundancyStatusMgr,      \
       RedundancyStatusMgr)                                                                        \
  ATTR(Owned, 434, Agent::Plugin::Loader, agentPluginLoader, AgentPluginLoader)                    \
  ATTR(Owned, 435, Agent::Plugin::Context, agentPluginContext, AgentPluginContext)                 \
  ATTR(Map, 436, Kel::String, bool, localEntityCol, LocalEntityCol)                                \
  ATTR(Map, 437, Kel::String, bool, agentPluginLoaded, AgentPluginLoaded)                          \
  ATTR(Function, 438, createLocalEntity)                                                           \
  ATTR(Custom, 439, bool, localEntitiesCreated, LocalEntitiesCreated)                              \
  ATTR(Function, 440, getAgentPluginGroup)                                                         \
  ATTR(Function, 441, doPreInit)                                                                   \
  ATTR(Function, 442, doInit)                                                                      \
  ATTR(Function, 443, evaluateStartupReady)                                                        \
  ATTR(Effect, 444, bool, startupReady, StartupReady, handleAgentStartup)                          \
  ATTR(Function, 445, handleAgentStartup)                                                          \
  ATTR(Function, 446, handleStageProgressionComplete)                                              \
  ATTR(Function, 447, doStage)                                                                     \
  ATTR(Function, 448, doStageForInstance)                                                          \
  ATTR(Function, 449, handleStageInstance)                                                         \
  ATTR(Function, 450, setMaxFdLimit)                                                               \
  ATTR(Function, 451, agentPingResponderEnabled)                                                   \
  ATTR(Function, 452, agentSyncConfigEnabled)                                                      \
  ATTR(Effect, 453, bool, initHandled, InitHandled, evaluateStartupReady)                          \
  ATTR(Value, 454, Kel::String, agentConfigMountMode, AgentConfigMountMode)                        \
  ATTR(Value, 455, Kel::String, agentStatusMountMode, AgentStatusMountMode)                        \
  ATTR(Effect, 456, bool, initialized, Initialized, handleInitialized)                             \
  ATTR(Function, 457, handleInitialized)                                                           \
  ATTR(Function, 458, waitForDebugger)                                                             \
  ATTR(Value, 459, bool, stoppedForDebugger, StoppedForDebugger)                                   \
  ATTR(Function, 460, flushEntityLog)                                                              \
  ATTR(Function, 461, handleFlushEntityLogComplete)                                                \
  ATTR(Function, 462, doConstruct)

/// An agent overrides doInit(), and whichever other hooks it needs. The settings meant for it, to
/// be made by the end of doPreInit():
///
///   agentOrvelName            its name in the state database
///   warmupReportingInterval   seconds between warnings while a warm-up report is overdue
///   autoSetReady              off for an agent that sets its status's `ready` itself
///   waitForActiveReady        off for an agent that starts on a standby without its active peer
///   redundancyStatusProvider  on for the agent that initialises the redundancy status
class CAgent : public Orvel::Mounter {
 public:
  KEL_NESTED_ENUM(AgentConfigMounterState, VANTREL_AGENT_CONFIG_MOUNTER_STATES);
  KEL_ENTITY(CAgent, VANTREL_CAGENT_ATTRS)

  explicit CAgent(Kel::Name name);
  ~CAgent() override;

  // The hooks. Those without a sensible default raise Kel::InternalException.

  /// Says through warmIs() whether the agent has reached its steady state: by default, whether all
  /// its mounts are complete. Polled, and possibly before doInit().
  virtual void doUpdateWarm();
  /// The settings are in place, and nothing is mounted yet.
  virtual void doPreInit() {}
  /// Where the agent's own work begins.
  virtual void doInit();

  // Called by the agent's stage helpers. doStage() is for the instance "default".
  virtual void handleStageProgressionComplete(const Kel::String& stageClass,
                                              const Kel::Name& instance);
  virtual void doStage(const Kel::String& stageClass, const Kel::String& stage);
  virtual void doStageForInstance(const Kel::String& stageClass, const Kel::String& stage,
                                  const Kel::Name& instance);
  virtual void handleStageInstance(const Kel::Name& /*instance*/) {}

  // Each must give the same answer whenever it is asked.
  virtual bool agentPingResponderEnabled() const { return true; }
  virtual bool agentSyncConfigEnabled() const { return true; }

  /// The state database holds every change made before the latest flushEntityLog().
  virtual void handleFlushEntityLogComplete();

  virtual void entityManagerIs(const Kel::Ptr<Orvel::EntityManager>& entityManager);

  // Services.

  /// Asks for a call of handleFlushEntityLogComplete(). Requests that overlap share one call. For
  /// use from doInit() on, and only with agentSyncConfigEnabled().
  void flushEntityLog();

  /// Creates an entity of this process alone. `path` must be one that a plugin group serves.
  Kel::Ptr<Kel::Entity> createLocalEntity(const Kel::String& name, const Kel::String& typeName,
                                          const Kel::String& path);
  /// With true, loads the plugin groups that serve the local entities made since the last such
  /// call. The value is not stored.
  void localEntitiesCreatedIs(bool created);
  Kel::String getAgentPluginGroup(const Kel::String& path) const;

  /// Sets both limits on the process's open files, to no more than the system's maximum. A refusal
  /// is only traced.
  void setMaxFdLimit(U32 maxFds);
  /// Stops the process, once for each agent, if AGENT_WAIT_FOR_GDB holds the agent's name or "*".
  void waitForDebugger();

  // The agent's paths in the state database.

  Kel::String agentMountPath(const Kel::String& prefix) const;
  Kel::String agentGlobalCfgName() const;
  Kel::String agentCfgName() const;
  Kel::String agentStsName() const;
  Kel::String agentPingResponseName() const;
  Kel::String agentSyncCfgName() const;
  Kel::String agentSyncCfgOrvelName() const;

  // The wait of a standby for the same agent on the active cell.

  bool isPhysicalHardware() const;
  /// Needs the entity manager and the redundancy status.
  bool shouldWaitForActiveReady() const;
  /// Ends the wait and starts the agent.
  void handlePeerStatusReady();

 private:
  void doConstruct();

  // The start-up, in CAgentStartup.cpp.
  void handleInitialized();
  void mountRedundancyStatus();
  void handleAgentConfigMounter();
  void evaluateStartupReady();
  void handleAgentStartup();
};

inline constexpr Kel::Factory<CAgent> cAgentFactory;

}  // namespace Vantrel
