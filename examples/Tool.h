// What the guide's tools share: a line on standard output, and a mounter that remembers how its
// mount group ended.

#pragma once

#include <cstdio>

#include "base/Text.h"
#include "platform/Orvel/EntityManager.h"
#include "platform/Orvel/Mounter.h"

namespace Tool {

/// Prints the values as one line, at once, so that a script can wait for it.
template <class... Values>
void say(const Values&... values) {
  std::puts(Dravo::concat(values...).c_str());
  std::fflush(stdout);
}

/// Hears when its mount group has completed.
struct Mounted : Orvel::Mounter {
  void doMountsComplete(Orvel::MountStatus status, const Kel::Ptr<Orvel::EntityManager>&) override {
    done = true;
    succeeded = status == Orvel::mountSuccess();
  }

  bool done = false;
  bool succeeded = false;
};

}  // namespace Tool
