// Feature toggles. Those named in VANTREL_TOGGLES are on.

#pragma once

#include "base/Types.h"

inline constexpr U32 kToggleOn = 1;
inline constexpr U32 kToggleSettled = 2;

/// A word of the two bits above. The first call with `atUse` settles the toggle for the life of the
/// process; until then it follows the environment, which main() may still change. May be called
/// before main().
U32 getToggleState(const char* name, bool atUse);

/// A toggle as a static object: once settled, it costs one test.
class Toggle {
 public:
  explicit Toggle(const char* name) : name_(name), state_(getToggleState(name, false)) {}

  bool isOn() {
    if (!(state_ & kToggleSettled)) state_ = getToggleState(name_, true);
    return state_ & kToggleOn;
  }

 private:
  const char* name_;
  U32 state_;
};
