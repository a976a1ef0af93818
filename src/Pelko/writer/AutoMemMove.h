#pragma once

#include <cstdint>

#include "base/DebugHandler.h"
#include "platform/Mem/SharedMemWrapper.h"
#include "platform/Pelko/SlotLink.h"

namespace Pelko {

/// Has a pointer into a mapping follow it if it moves during this object's life. A pointer that
/// lies elsewhere is left alone.
class AutoMemMove : public Dravo::Debuggable {
 public:
  AutoMemMove(Dravo::Platform::DebugHandler& handler, SlotLink*& pointer,
              const Mem::SharedMemWrapper& mapping)
      : Debuggable(handler), pointer_(pointer), mapping_(mapping), base_(mapping.base()) {
    const auto distance =
        reinterpret_cast<std::uintptr_t>(pointer) - reinterpret_cast<std::uintptr_t>(base_);
    // A mapping's end may be the start of its neighbour, but links lie behind a header.
    offset_ = distance <= mapping.mappedSize() ? distance : 0;
    DRAVO_TRACE(handler, 9, "AutoMemMove::AutoMemMove() ptr:", pointer, " base:", base_,
                " offset:", offset_);
  }
  AutoMemMove(const AutoMemMove&) = delete;
  AutoMemMove& operator=(const AutoMemMove&) = delete;

  ~AutoMemMove() {
    if (offset_ == 0 || mapping_.base() == base_) {
      DRAVO_TRACE(debugHandler(), 9, "~AutoMemMove::AutoMemMove() ptr: ", pointer_, " not moved");
      return;
    }
    const void* const old = pointer_;
    pointer_ = reinterpret_cast<SlotLink*>(static_cast<char*>(mapping_.base()) + offset_);
    DRAVO_TRACE(debugHandler(), 9, "~AutoMemMove::AutoMemMove() ptr:", pointer_,
                " moved from:", old);
  }

 private:
  SlotLink*& pointer_;
  const Mem::SharedMemWrapper& mapping_;
  const void* const base_;
  /// 0 for a pointer outside the mapping.
  std::uintptr_t offset_;
};

}  // namespace Pelko
