#include "platform/Startup/Startup.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_ENUM(Agent::StartupMode);
KEL_DEFINE_TYPE(Agent::StartupConfig);
KEL_DEFINE_TYPE(Agent::StartupStatus);
