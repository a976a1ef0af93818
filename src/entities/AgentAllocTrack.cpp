#include "entities/AgentAllocTrack.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Agent::AllocTrack);
