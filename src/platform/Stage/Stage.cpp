#include "platform/Stage/Stage.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Stage::Progress);
KEL_DEFINE_TYPE(Stage::ProgressDir);
KEL_DEFINE_TYPE(Stage::InstanceStatus);
KEL_DEFINE_TYPE(Stage::Status);
KEL_DEFINE_TYPE(Stage::CompletionStatus);
KEL_DEFINE_TYPE(Stage::CompletionStatusDir);
KEL_DEFINE_TYPE(Stage::EventConfig);
KEL_DEFINE_TYPE(Stage::AgentConfig);
KEL_DEFINE_TYPE(Stage::AgentStatusKey);
KEL_DEFINE_TYPE(Stage::StageRequest);
KEL_DEFINE_TYPE(Stage::AgentStatus);

namespace Stage {

U32 AgentStatusKey::hash() const {
  // Mixed in order, so that the same texts in other fields make another key.
  U32 hash = agentName_.hash();
  for (const U32 next : {stageName_.hash(), instanceName_.hash()}) {
    hash = (hash ^ next) * 0x9E3779B1u + (hash >> 16);
  }
  return hash;
}

}  // namespace Stage
