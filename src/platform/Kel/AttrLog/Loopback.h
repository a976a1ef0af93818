// TCP for attribute logs. It never leaves the machine, because nothing says who a peer is.

#pragma once

#include "base/FileDescriptor.h"
#include "base/Types.h"

namespace Kel::NboAttrLog {

/// Raises Dravo::SystemException.
Dravo::FileDescriptor listenOnLoopback(U16 port);

/// None, with errno set, unless the connection stands within a few seconds.
Dravo::FileDescriptor connectToLoopback(U16 port);

}  // namespace Kel::NboAttrLog
