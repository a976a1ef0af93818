// What the guide's tools share: a line on standard output, and mounting a group of entities.

#pragma once

#include <cstdio>
#include <vector>

#include "base/Text.h"
#include "platform/Kel/EventLoop.h"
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

/// Mounts them in one group and runs the event loop until the group has completed. False, with the
/// reason printed, if a mount has failed.
inline bool mountAll(const Kel::Ptr<Orvel::EntityManager>& database,
                     const std::vector<Orvel::Mount>& mounts) {
  const auto mounted = Kel::allocate<Mounted>();
  const auto group = database->getMountGroup(mounted);
  for (const Orvel::Mount& mount : mounts) group->doMount(mount);
  group->doClose();
  while (!mounted->done) Kel::eventLoop().runOnce();
  if (!mounted->succeeded) say("cannot mount: ", database->getMountFailureDebugInfo());
  return mounted->succeeded;
}

}  // namespace Tool
