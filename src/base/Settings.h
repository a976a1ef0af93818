// The platform's settings, all from the environment. Each call reads it anew and may be made before
// main(). An empty variable counts as unset; one that cannot be used is an
// InvalidArgumentException.

#pragma once

#include <string>
#include <string_view>

#include "base/Types.h"

namespace Dravo::Settings {

/// VANTREL_RUN_DIR, an absolute path; by default /dev/shm/vantrel-<uid>. This only names the
/// directory: to use it, see base/RunDir.h.
std::string runDir();

/// VANTREL_CELL_ID; by default 1.
U32 cellId();

/// VANTREL_CELL_TYPE; by default "fixed".
std::string cellType();

/// Whether the comma-separated VANTREL_TOGGLES holds `name`.
bool toggleIsOn(std::string_view name);

/// VANTREL_PLUGIN_PATH, an absolute path; by default the folder "vantrel" beside the library.
std::string pluginPath();

/// TRACE; see base/DebugHandler.h.
std::string trace();

}  // namespace Dravo::Settings
