#pragma once

#include "platform/Kel/Kit.h"

namespace Kel {

#define KEL_TRACE_FACILITY_MAN_ATTRS(ATTR)                \
  ATTR(Custom, 258, String, traceFilename, TraceFilename) \
  ATTR(Custom, 259, bool, traceToFile, TraceToFile)       \
  ATTR(Function, 260, doReadEnvironment)

/// The singleton that steers tracing (base/DebugHandler.h). Traces go to the file while both
/// attributes are set, and else to standard error.
class TraceFacilityMan : public Entity {
  KEL_ENTITY(TraceFacilityMan, KEL_TRACE_FACILITY_MAN_ATTRS)

  /// These raise ErrnoException, and change nothing, if the file cannot be opened.
  void traceFilenameIs(const String& path);
  void traceToFileIs(bool toFile);

  /// Sets the levels from TRACE as it stands now.
  void doReadEnvironment();
};

}  // namespace Kel
