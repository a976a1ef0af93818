#include "platform/Mem/Fenix.h"

#include <cstring>

#include "base/Exception.h"

namespace SharedMem {
namespace {

constexpr std::string_view kMagic = "PELKOFNX";

std::string contentsFor(FenixId id) {
  const U32 words[] = {id, ~id};
  return std::string(kMagic).append(reinterpret_cast<const char*>(words), sizeof words);
}

}  // namespace

FenixId FenixFile::read() const {
  constexpr std::size_t kFileSize = 16;
  const std::string contents = root_.readFile(FENIX_NAME, kFileSize);
  if (contents.size() != kFileSize) return 0;
  FenixId id;
  std::memcpy(&id, contents.data() + kMagic.size(), sizeof id);
  return contents == contentsFor(id) ? id : 0;
}

void FenixFile::write(FenixId id) const {
  if (root_.replaceFile(FENIX_NAME, contentsFor(id))) return;
  Dravo::InvalidInitializeException::throwException("FenixFile::write() failed in ", root_, ": ",
                                                    std::strerror(errno));
}

bool FenixFile::validate(FenixId id) const {
  const FenixId stored = read();
  if (stored == id) return true;
  DRAVO_TRACE(debugHandler(), 0, "FenixFile::validate() ", root_, " holds ", stored, ", not ", id);
  return false;
}

}  // namespace SharedMem
