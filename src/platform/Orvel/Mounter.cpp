#include "platform/Orvel/Mounter.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_ENUM(Orvel::MountStatus);
KEL_DEFINE_TYPE(Orvel::Mounter);
