#pragma once

#include <functional>

namespace Pelko {

/// The callbacks through which the owner of a map hears of changes. None may be left empty.
template <class K, class V>
struct Notify {
  /// The collection as a whole became visible.
  std::function<void()> onCollection = [] {};
  /// A value shadow stored this value.
  std::function<void(const V&)> onValue = [](const V&) {};
  /// A key shadow found this key written. Its value may be the same as before.
  std::function<void(const K&)> onKey = [](const K&) {};
  /// A shadow found this key removed.
  std::function<void(const K&)> onKeyRemoved = [](const K&) {};
  /// The mount status may have changed: the map attached, detached or lost its writer.
  std::function<void()> onMountStatus = [] {};
};

}  // namespace Pelko
