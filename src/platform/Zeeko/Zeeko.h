// Named counters in the process's memory. A counter is a plain cell that its holder adds to, and
// lasts as long as the process.

#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/Types.h"

namespace Zeeko {

/// The counters kept under one name, usually an agent's.
class Writer {
 public:
  /// The cell of that counter, which starts at 0. Never null.
  U64* counter(std::string_view name);
  const std::map<std::string, U64>& counters() const { return counters_; }

 private:
  std::map<std::string, U64> counters_;
};

/// Chooses the writer that counters are taken from hereafter. At first the name is empty.
void defaultZeekoNameIs(std::string_view name);
Writer& writer();
Writer& writer(std::string_view name);

inline U64* write(std::string_view counter) { return writer().counter(counter); }

/// While counters are switched off, the cells handed out belong to no counter.
void enabledIs(bool enabled);

}  // namespace Zeeko
