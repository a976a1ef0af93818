/*
 * Passes operations on one table's memory to a local or a shared mapping, as isLocal_ has fixed at
 * construction. Both objects exist either way, but only the chosen one is ever attached.
 */
#include "platform/Mem/SharedMemWrapper.h"

namespace Mem {

SharedMemWrapper::SharedMemWrapper(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                                   const std::string& name, bool local)
    : isLocal_(local), shared_(handler, root, name) {
  DRAVO_TRACE(handler, 5, "SharedMemWrapper::SharedMemWrapper() prefix:", root, " name:", name,
              " localMem:", local);
}

std::string SharedMemWrapper::getFilename() const {
  return isLocal_ ? local_.getFilename() : shared_.getFilename();
}

U64 SharedMemWrapper::memSize() const { return isLocal_ ? local_.memSize() : shared_.memSize(); }

void* SharedMemWrapper::attach(std::size_t size, Mode mode) {
  return isLocal_ ? local_.attach(size, mode) : shared_.attach(size, mode);
}

void* SharedMemWrapper::resize(std::size_t size) {
  return isLocal_ ? local_.resize(size) : shared_.resize(size);
}

void SharedMemWrapper::detach() { isLocal_ ? local_.detach() : shared_.detach(); }

void* SharedMemWrapper::attachFresh(std::size_t size) {
  // Without this, attach() would open the existing file and map its old contents. Local memory is
  // fresh on each attach.
  if (!isLocal_) shared_.removeFile();
  return attach(size, Mode::readWrite);
}

}  // namespace Mem
