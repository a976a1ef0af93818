// The stage framework's entities. Start-up and switchover run in stages of a stage class; each
// stage class has instances, named, of which "default" is the implicit single one.
//
//   ProgressDir          which stages of each instance are in progress
//   Status               per instance, whether its whole progression is complete (older form)
//   CompletionStatusDir  the same (newer form)
//   AgentConfig          per stage, the agent's completions (older form)
//   AgentStatus          an agent's completions, and the stages it has asked for
//
// They are plain notifying entities: whoever coordinates the stages writes the first three, the
// agent the last two, and they travel between processes in the attribute log.

#pragma once

#include "platform/Kel/Kit.h"

namespace Stage {

#define STAGE_PROGRESS_ATTRS(ATTR) ATTR(Map, 258, Kel::String, bool, stage, Stage)

/// One instance's stages: true while a stage is in progress.
class Progress : public Kel::Entity, public Kel::HashMapMember {
  KEL_LOGGED_ENTITY(Progress, STAGE_PROGRESS_ATTRS)
  static constexpr bool kelMemberOnly = true;
};

#define STAGE_PROGRESS_DIR_ATTRS(ATTR) ATTR(Members, 258, Progress, progress, Progress)

/// The instances of a stage class that are present, by instance name.
class ProgressDir : public Kel::Entity {
  KEL_LOGGED_ENTITY(ProgressDir, STAGE_PROGRESS_DIR_ATTRS)
};

#define STAGE_INSTANCE_STATUS_ATTRS(ATTR)                   \
  ATTR(Value, 258, bool, complete, Complete)                \
  ATTR(Map, 259, Kel::Name, bool, activeStage, ActiveStage) \
  ATTR(Value, 260, U32, progress, Progress)                 \
  ATTR(Value, 261, bool, suspended, Suspended)

/// Whether an instance's whole progression is complete; and, for the coordinator, the stages it
/// has under way, how many it has passed, and whether it is held.
class InstanceStatus : public Kel::Entity, public Kel::HashMapMember {
  KEL_LOGGED_ENTITY(InstanceStatus, STAGE_INSTANCE_STATUS_ATTRS)
  static constexpr bool kelMemberOnly = true;
};

#define STAGE_STATUS_ATTRS(ATTR)                             \
  ATTR(Map, 258, Kel::Name, U32, stage, Stage)               \
  ATTR(Members, 259, InstanceStatus, instStatus, InstStatus) \
  ATTR(Value, 260, bool, sorted, Sorted)

/// The progressions of a stage class, by instance name; and, for the coordinator, the class's
/// stages with their places in the order, and whether that order is settled.
class Status : public Kel::Entity {
  KEL_LOGGED_ENTITY(Status, STAGE_STATUS_ATTRS)
};

#define STAGE_COMPLETION_STATUS_ATTRS(ATTR) ATTR(Value, 258, bool, complete, Complete)

/// Whether an instance's whole progression is complete.
class CompletionStatus : public Kel::Entity, public Kel::HashMapMember {
  KEL_LOGGED_ENTITY(CompletionStatus, STAGE_COMPLETION_STATUS_ATTRS)
  static constexpr bool kelMemberOnly = true;
};

#define STAGE_COMPLETION_STATUS_DIR_ATTRS(ATTR)        \
  ATTR(Members, 258, CompletionStatus, status, Status) \
  ATTR(Value, 259, bool, initialized, Initialized)

/// The progressions of a stage class, by instance name; `initialized` once the coordinator has
/// written them all.
class CompletionStatusDir : public Kel::Entity {
  KEL_LOGGED_ENTITY(CompletionStatusDir, STAGE_COMPLETION_STATUS_DIR_ATTRS)
};

#define STAGE_EVENT_CONFIG_ATTRS(ATTR)                           \
  ATTR(Value, 258, bool, enableAutoComplete, EnableAutoComplete) \
  ATTR(Map, 259, Kel::String, bool, complete, Complete)

/// One stage as an agent takes part in it: the instances for which the agent has done its part.
/// With `enableAutoComplete` the stage completes without the agent.
class EventConfig : public Kel::Entity, public Kel::HashMapMember {
  KEL_LOGGED_ENTITY(EventConfig, STAGE_EVENT_CONFIG_ATTRS)
  static constexpr bool kelMemberOnly = true;
};

#define STAGE_AGENT_CONFIG_ATTRS(ATTR) ATTR(Members, 258, EventConfig, eventConfig, EventConfig)

/// The stages that an agent takes part in, by stage name.
class AgentConfig : public Kel::Entity {
  KEL_LOGGED_ENTITY(AgentConfig, STAGE_AGENT_CONFIG_ATTRS)
};

#define STAGE_AGENT_STATUS_KEY_ATTRS(ATTR)          \
  ATTR(Field, 2, Kel::String, agentName, AgentName) \
  ATTR(Field, 3, Kel::String, stageName, StageName) \
  ATTR(Field, 4, Kel::String, instanceName, InstanceName)

/// Who completed which stage for which instance.
class AgentStatusKey {
  KEL_VALUE_TYPE(AgentStatusKey, STAGE_AGENT_STATUS_KEY_ATTRS)
  KEL_CONSTRUCTOR(agentName, stageName, instanceName)

  AgentStatusKey() = default;
  AgentStatusKey(Kel::String agentName, Kel::String stageName, Kel::String instanceName)
      : agentName_(std::move(agentName)),
        stageName_(std::move(stageName)),
        instanceName_(std::move(instanceName)) {}

  U32 hash() const;
};

#define STAGE_STAGE_REQUEST_ATTRS(ATTR)                   \
  ATTR(Field, 2, Kel::String, stageClass, StageClass)     \
  ATTR(Field, 3, Kel::String, instanceName, InstanceName) \
  ATTR(Field, 4, U32, sequence, Sequence)

/// An agent's request to take part in a stage it has no event configuration for. The zero request
/// stands for none.
class StageRequest {
  KEL_VALUE_TYPE(StageRequest, STAGE_STAGE_REQUEST_ATTRS)
  KEL_CONSTRUCTOR(stageClass, instanceName, sequence)

  StageRequest() = default;
  StageRequest(Kel::String stageClass, Kel::String instanceName, U32 sequence)
      : stageClass_(std::move(stageClass)),
        instanceName_(std::move(instanceName)),
        sequence_(sequence) {}
};

#define STAGE_AGENT_STATUS_ATTRS(ATTR)                     \
  ATTR(Map, 258, AgentStatusKey, bool, complete, Complete) \
  ATTR(Map, 259, Kel::String, StageRequest, stageRequest, StageRequest)

/// An agent's side of the stages, named after the agent: what it has completed, and the stages it
/// has asked to take part in.
class AgentStatus : public Kel::Entity {
  KEL_LOGGED_ENTITY(AgentStatus, STAGE_AGENT_STATUS_ATTRS)
};

inline constexpr Kel::Factory<Progress> progressFactory;
inline constexpr Kel::Factory<ProgressDir> progressDirFactory;
inline constexpr Kel::Factory<InstanceStatus> instanceStatusFactory;
inline constexpr Kel::Factory<Status> statusFactory;
inline constexpr Kel::Factory<CompletionStatus> completionStatusFactory;
inline constexpr Kel::Factory<CompletionStatusDir> completionStatusDirFactory;
inline constexpr Kel::Factory<EventConfig> eventConfigFactory;
inline constexpr Kel::Factory<AgentConfig> agentConfigFactory;
inline constexpr Kel::Factory<AgentStatus> agentStatusFactory;

}  // namespace Stage
