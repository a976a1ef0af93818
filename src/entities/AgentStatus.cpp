#include "entities/AgentStatus.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Agent::Status);
KEL_DEFINE_TYPE(Agent::PingResponse);
KEL_DEFINE_TYPE(Agent::SyncStatusRoot);
KEL_DEFINE_TYPE(Agent::SyncStatus);
