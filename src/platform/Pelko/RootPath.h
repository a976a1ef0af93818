#pragma once

#include "platform/Mem/RootPath.h"

namespace Pelko {

/// Names a table's writer lock and its kick socket.
inline constexpr char kWriterLockName[] = "pelko";

/// The directory of a table's files.
class RootPath : public Mem::RootPath {
 public:
  using Mem::RootPath::RootPath;

  /// The table's name, as given.
  const std::string& pelkoName() const { return name(); }
  const char* socknamePrefix() const override { return kWriterLockName; }
};

}  // namespace Pelko
