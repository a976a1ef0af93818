#pragma once

#include <iosfwd>
#include <string>

#include "base/Types.h"
#include "platform/Mem/CollectionDescriptor.h"

namespace Pelko {

/// How a process uses a table.
enum class PelkoType : U32 { writer = 0, shadow = 1, reader = 2, keyshadow = 3 };

/// Prints the enumerator's name, and nothing for any other value.
std::ostream& operator<<(std::ostream& out, PelkoType type);

/// What a map is opened with.
struct MapDescriptor : Mem::CollectionDescriptor {
  MapDescriptor() = default;
  explicit MapDescriptor(PelkoType accessMode, U32 maxSize = 0) : mode(accessMode), size(maxSize) {}

  /// The table lives in this process's memory and has no readers.
  bool local = false;
  PelkoType mode = PelkoType::writer;
  /// The slot count up to which the table doubles; beyond it, it grows by tenths. A writer needs
  /// it.
  U32 size = 0;
  /// The table has `size` slots from the start and refuses more entries.
  bool fixed = false;
  /// The slot file shrinks as the table empties.
  bool shrink = true;
  /// So does the bucket file.
  bool shrinkBuckets = true;
  /// The writer announces its changes. Without this a table can have readers but no shadows.
  bool conquer = true;
  /// A shadow that detaches reports every key it held as removed.
  bool notifyOnFlush = false;
  /// A local table keeps its slots on the heap, not in anonymous pages.
  bool heap = false;
  /// Those slots are checked for overruns.
  bool heapCheck = false;
  /// The files of an earlier writer are removed, not taken over.
  bool cleanupFirst = false;

  std::string toString() const override;
  bool operator==(const MapDescriptor&) const = default;
};

}  // namespace Pelko
