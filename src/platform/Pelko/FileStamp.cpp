#include "platform/Pelko/FileStamp.h"

#include "base/Exception.h"

namespace Pelko {

FileStamp::FileStamp(std::string_view fileMagic, SharedMem::FenixId id)
    : version(kVersion), fenix(id) {
  fileMagic.copy(magic, sizeof magic);
}

std::string FileStamp::fault(std::string_view wantedMagic, SharedMem::FenixId wanted) const {
  if (std::string_view(magic, sizeof magic) != wantedMagic) {
    return "bad magic: " + Dravo::dumpHex(magic, sizeof magic);
  }
  if (version != kVersion) return Dravo::concat("bad version:", version);
  if (wanted != 0 && fenix != wanted) return Dravo::concat("bad fenix:", fenix, " wanted:", wanted);
  return {};
}

bool passes(Dravo::Platform::DebugHandler& handler, std::string_view check,
            const std::string& fault, std::string& reason) {
  if (fault.empty()) return true;
  reason = Dravo::concat(check, ' ', fault);
  DRAVO_TRACE(handler, 0, reason);
  return false;
}

void requireMapped(const void* base, const Mem::SharedMemWrapper& file, std::string_view operation,
                   U64 size) {
  if (base) return;
  Dravo::MemoryResourceException::throwException(operation, " failed to resize ",
                                                 file.getFilename(), " to size ", size, " : ",
                                                 file.errorText());
}

}  // namespace Pelko
