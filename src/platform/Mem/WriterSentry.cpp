/*
 * Filters the inotify events of a writer's directory, stops if the published id is no longer the
 * writer's, and otherwise has the Notifiee check its files, after validating the table if the
 * damage marker exists.
 */
#include "platform/Mem/WriterSentry.h"

#include <sys/inotify.h>

namespace Mem {

WriterSentry::WriterSentry(Dravo::Platform::DebugHandler& handler, Notifiee& notifiee,
                           const RootPath& root)
    : Watcher(handler), notifiee_(notifiee), root_(root), watch_(handler, root.pathOf(""), *this) {
  watch_.initialize();
}

void WriterSentry::notify(const std::string& eventName, U32 mask) {
  countEvent();
  const bool removal = mask & IN_DELETE;
  // The marker matters when it appears, any other file when it is deleted.
  const bool worthChecking = mask == 0 || (eventName == kCorruptionFileName ? !removal : removal);
  if (!worthChecking) return;

  const SharedMem::FenixId id = notifiee_.fenixId();
  if (id == 0 || SharedMem::FenixFile(debugHandler(), root_).read() != id) {
    DRAVO_TRACE(debugHandler(), 1, "WriterSentry::notify() ", root_, " is no longer published");
  } else if (root_.hasFile(kCorruptionFileName) && !notifiee_.validate()) {
    // The marker stays, because validateFiles() is not reached.
    DRAVO_TRACE(debugHandler(), 0, "WriterSentry::notify() ", root_, " is damaged, as reported");
  } else {
    notifiee_.validateFiles(eventName, mask);
  }
}

}  // namespace Mem
