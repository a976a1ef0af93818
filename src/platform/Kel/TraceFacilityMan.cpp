#include "platform/Kel/TraceFacilityMan.h"

#include <cerrno>

#include "base/DebugHandler.h"
#include "platform/Kel/Define.h"
#include "runtime/Exception.h"

namespace Kel {
namespace {

void redirect(bool toFile, const String& path) {
  if (Dravo::Platform::traceFileIs(toFile ? path.stdString() : "")) return;
  const int error = errno;
  throw ErrnoException(Dravo::concat("cannot open the trace file ", path), error);
}

}  // namespace

KEL_DEFINE_TYPE(Kel::TraceFacilityMan);

void TraceFacilityMan::traceFilenameIs(const String& path) {
  if (path == traceFilename_) return;
  redirect(traceToFile_, path);
  traceFilename_ = path;
  traceFilenameNotify();
}

void TraceFacilityMan::traceToFileIs(bool toFile) {
  if (toFile == traceToFile_) return;
  redirect(toFile, traceFilename_);
  traceToFile_ = toFile;
  traceToFileNotify();
}

void TraceFacilityMan::doReadEnvironment() { Dravo::Platform::readTraceEnvironment(); }

}  // namespace Kel
