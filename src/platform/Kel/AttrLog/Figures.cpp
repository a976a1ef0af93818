#include "platform/Kel/AttrLog/Figures.h"

#include "base/Immortal.h"

namespace Kel::NboAttrLog {

Figures& figures() { return Dravo::immortal<Figures>(); }

}  // namespace Kel::NboAttrLog
