#include "platform/ZovuRor/WatchdogEnable.h"

#include "platform/Kel/Define.h"

namespace ZovuRor {
namespace {

bool watched = false;

}  // namespace

KEL_DEFINE_TYPE(ZovuRor::WatchdogEnable);

bool watchdogEnabled() { return watched; }

void WatchdogEnable::handleEnabled() { watched = enabled(); }

}  // namespace ZovuRor
