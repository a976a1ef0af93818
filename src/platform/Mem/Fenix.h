// The writer identity. Every file of a table carries it, and the file "fenix" publishes it once the
// others are ready. It outlasts a writer's restart and changes when the table's contents are lost.

#pragma once

#include "base/DebugHandler.h"
#include "platform/Mem/RootPath.h"

namespace SharedMem {

/// The low 16 bits of a process id, with an instance id above them. 0 means none.
using FenixId = U32;

constexpr U16 fenixPid(FenixId id) { return static_cast<U16>(id); }
constexpr U16 fenixInstance(FenixId id) { return static_cast<U16>(id >> 16); }

/// Never 0: where both halves would be, it takes the next instance id.
constexpr FenixId makeFenixId(U32 pid, U16 instance) {
  const FenixId id = U32{instance} << 16 | static_cast<U16>(pid);
  return id != 0 ? id : 1 << 16;
}

/// The identity after a re-format: the same process half and the next instance id.
constexpr FenixId nextFenixId(FenixId id) {
  return makeFenixId(fenixPid(id), static_cast<U16>(fenixInstance(id) + 1));
}

class FenixFile : public Dravo::Debuggable {
 public:
  static constexpr char FENIX_NAME[] = "fenix";

  FenixFile(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& root)
      : Debuggable(handler), root_(root) {}

  /// 0 if the file is missing or damaged.
  FenixId read() const;

  /// Replaces the file whole, which wakes its watchers even if the identity stays the same. Throws
  /// InvalidInitializeException on failure.
  void write(FenixId id) const;

  /// Whether the file holds `id`; traces at level 0 if not.
  bool validate(FenixId id) const;

 private:
  Mem::RootPath root_;
};

}  // namespace SharedMem
