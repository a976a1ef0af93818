#include "platform/Pelko/Util.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Settings.h"
#include "platform/Mem/WriterLock.h"
#include "platform/Mem/WriterSentry.h"

namespace Pelko::Util {

std::string traceHandleName(std::string_view tableName, std::string_view qualifier) {
  if (tableName.starts_with('/')) tableName.remove_prefix(1);
  std::string name = Dravo::concat("Pelko-", tableName, qualifier.empty() ? "" : "-", qualifier);
  std::replace(name.begin(), name.end(), '/', '.');
  return name;
}

void writeCorruptionFile(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& root,
                         std::string_view reason) {
  const std::string report = Dravo::concat(Mem::processName(), ':', ::getpid(), ' ', reason, '\n');
  if (root.replaceFile(Mem::kCorruptionFileName, report)) return;
  DRAVO_TRACE(handler, 0, "Util::writeCorruptionFile() failed in ", root, ": ",
              std::strerror(errno));
}

bool runningOnPhysicalDut() { return !std::getenv("J8_CHROOT"); }

bool strictValidation() { return Dravo::Settings::toggleIsOn("PelkoStrictValidation"); }

}  // namespace Pelko::Util
