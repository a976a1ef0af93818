/*
 * Passes stage events from the base class on to the agent's hooks. Stages and completed
 * progressions are forwarded only if the base class says that the agent asked for them, while a
 * stage instance is always forwarded, after the base class has handled it. The agent is a plain
 * pointer, so it must outlive the helper.
 */
#include "agent/StagesHelper.h"

#include "agent/CAgent.h"
#include "base/Assert.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Vantrel::StagesHelper);

namespace Vantrel {

StagesHelper::StagesHelper(Kel::String stageClass, Kel::Ptr<const Stage::Status> stageStatus,
                           Kel::Ptr<const Stage::ProgressDir> progressDir,
                           Kel::Ptr<Stage::AgentConfig> agentConfig, CAgent* agent)
    : StagesHelperBase(std::move(stageClass), std::move(stageStatus), std::move(progressDir),
                       std::move(agentConfig)),
      agent_(agent) {
  DRAVO_ASSERT(agent);
  // By now the base class and agent_ are set, so a hook reached from this call finds its agent.
  handleInitialized();
}

void StagesHelper::doStage(const Kel::Name& instanceName, const Kel::String& stage) {
  KEL_TRACE(stageTrace, 0, "void Vantrel::StagesHelper::doStage(Kel::Name, Kel::String)",
            " instanceName=", instanceName, " stage=", stage);
  if (!stageNotifyEnabled(stage, instanceName)) {
    KEL_TRACE(stageTrace, 0, " agent not waiting for stage.");
    return;
  }
  KEL_TRACE(stageTrace, 0, " notify");
  if (instanceName == defaultStageInstance()) {
    agent()->doStage(stageClass(), stage);
  } else {
    agent()->doStageForInstance(stageClass(), stage, instanceName);
  }
}

void StagesHelper::handleStageInstance(const Kel::Name& instanceName) {
  KEL_TRACE(stageTrace, 0, "void Vantrel::StagesHelper::handleStageInstance(Kel::Name)",
            " instanceName=", instanceName);
  StagesHelperBase::handleStageInstance(instanceName);
  agent()->handleStageInstance(instanceName);
}

void StagesHelper::handleStageProgressionComplete(const Kel::Name& instanceName) {
  // Asking for all instances or for this one is enough. An agent that asked for both still gets a
  // single call, with the actual instance name.
  if (notifyProgressionComplete(allStageInstance()) || notifyProgressionComplete(instanceName)) {
    agent()->handleStageProgressionComplete(stageClass(), instanceName);
  }
}

}  // namespace Vantrel
