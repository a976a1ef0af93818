#pragma once

#include "redundancy/AgentStageCommonSm.h"

namespace Vantrel {

class CAgent;

#define VANTREL_STAGES_HELPER_ATTRS(ATTR) ATTR(Arg, 258, CAgent*, agent, Agent)

/// A stage helper that calls the agent's stage hooks. The agent is not counted: it holds the
/// helper.
class StagesHelper : public StagesHelperBase {
  KEL_OBJECT(StagesHelper, VANTREL_STAGES_HELPER_ATTRS)
  KEL_CONSTRUCTOR(stageClass, stageStatus, progressDir, agentConfig, agent)

  StagesHelper(Kel::String stageClass, Kel::Ptr<const Stage::Status> stageStatus,
               Kel::Ptr<const Stage::ProgressDir> progressDir,
               Kel::Ptr<Stage::AgentConfig> agentConfig, CAgent* agent);

  /// The agent's doStage() for the instance "default", doStageForInstance() for any other.
  void doStage(const Kel::Name& instanceName, const Kel::String& stage) override;
  void handleStageInstance(const Kel::Name& instanceName) override;
  void handleStageProgressionComplete(const Kel::Name& instanceName) override;
};

inline constexpr Kel::Factory<StagesHelper> stagesHelperFactory;

}  // namespace Vantrel
