#pragma once

#include <string>

#include "platform/Mem/Mapping.h"

namespace Mem {

/// The memory of one table file: the file itself, or for a local table process memory in its place.
/// See Mapping.h for the operations.
class SharedMemWrapper {
 public:
  SharedMemWrapper(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                   const std::string& name, bool local);

  bool local() const { return isLocal_; }
  void useHeapIs(bool useHeap) { local_.useHeapIs(useHeap); }
  void enableHeapCheck() { local_.enableHeapCheck(); }

  void* base() const { return mapping().base(); }
  std::size_t mappedSize() const { return mapping().mappedSize(); }
  const std::string& errorText() const { return mapping().errorText(); }
  /// The file's path, or the kind of local memory.
  std::string getFilename() const;
  /// The file's length, which may be more than is in use, or the size of the local memory.
  U64 memSize() const;

  void* attach(std::size_t size, Mode mode);
  void* resize(std::size_t size);
  void detach();

  /// Attaches `size` zero bytes for writing. An existing file is removed, never overwritten: those
  /// who have it mapped keep it as it is.
  void* attachFresh(std::size_t size);

  /// Removes the shared file even for a local table, which is how a map that is not yet mounted
  /// cleans up after an earlier writer.
  void removeFile() const { shared_.removeFile(); }

  void dumpToCoreIs(bool dump) { shared_.dumpToCoreIs(dump); }

 private:
  const Mapping& mapping() const {
    return isLocal_ ? static_cast<const Mapping&>(local_) : shared_;
  }

  bool isLocal_;
  Local local_;
  Shared shared_;
};

}  // namespace Mem
