#pragma once

#include <string>
#include <string_view>

#include "platform/Mem/Mapping.h"
#include "platform/Mem/RootPath.h"

namespace Pelko::Util {

/// The name of a table's debug handler: "Pelko-FwkStats.Agent.stats", with "-" and the qualifier
/// behind it if there is one. Slashes become dots, as TRACE puts a slash before the levels.
std::string traceHandleName(std::string_view tableName, std::string_view qualifier = {});

/// Reports damage to the writer in the file "corruption-detected". A failure is only traced.
void writeCorruptionFile(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& root,
                         std::string_view reason);

using Mem::validateFile;

/// False in a development chroot, which J8_CHROOT marks.
bool runningOnPhysicalDut();

/// Whether a writer leaves a table that fails validation for inspection and refuses to start. It is
/// the toggle "PelkoStrictValidation".
bool strictValidation();

}  // namespace Pelko::Util
