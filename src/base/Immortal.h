#pragma once

namespace Dravo {

/// The process's one T: made at its first use and never destroyed, so that static objects may use
/// it while they are constructed or destroyed, in any order.
template <class T>
T& immortal() {
  static T* const instance = new T();
  return *instance;
}

}  // namespace Dravo
