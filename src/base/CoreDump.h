#pragma once

namespace Dravo::Util {

/// Has the kernel put shared mappings into this process's core dump, where it allows that.
void includeShmemInCore();

}  // namespace Dravo::Util
