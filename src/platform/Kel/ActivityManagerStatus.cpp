#include "platform/Kel/ActivityManagerStatus.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Kel::ActivityManagerStatus);
