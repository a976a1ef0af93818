#include "platform/ZovuRor/CmdLineArgs.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(ZovuRor::CmdLineArgs);
