// Follows the table of labels from another process, as a key shadow: from before its writer is
// there, through the writer's restarts, until it is stopped. It keeps its own copy of the labels
// from the callbacks alone, and prints it whenever it changes. A plain program, which needs no
// state database.
//
//     table-reader          follows the table
//     table-reader --once   reads the table once, as a reader, and ends; 1 if no writer has made it

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "TableLabels.h"
#include "base/Text.h"
#include "platform/Kel/EventLoop.h"

namespace {

template <class... Values>
void say(const Values&... values) {
  std::puts(Dravo::concat("reader: ", values...).c_str());
  std::fflush(stdout);
}

/// A reader is attached before init() returns if the writer has made the table; it needs no loop.
int readOnce() {
  Guide::Labels labels(Guide::kLabelsTable);
  labels.init(Pelko::MapDescriptor(Pelko::PelkoType::reader));
  if (labels.mountStatus() == 0) {
    say("no writer has made ", labels.rootPath());
    return EXIT_FAILURE;
  }
  say(Guide::show(Guide::contents(labels)));
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1] == std::string_view("--once")) return readOnce();

  Guide::Labels labels(Guide::kLabelsTable);
  std::map<std::string, std::string> copy;
  bool connected = false;
  const auto changed = [&] { say(Guide::show(copy)); };

  labels.callbacksIs({
      // Called by advertiseCollectionReady(): the key callbacks start after it.
      .onCollection =
          [&] {
            copy = Guide::contents(labels);
            changed();
          },
      .onKey =
          [&](const Guide::Name& name) {
            bool found;
            const Guide::Label& label = labels.safeLookup(name, found);
            if (!found) return;  // Removed since: its own callback is on the way.
            const auto [entry, added] = copy.try_emplace(name.text(), label.text());
            // A key may be reported again with the value that it had.
            if (!added && std::exchange(entry->second, label.text()) == label.text()) return;
            changed();
          },
      .onKeyRemoved =
          [&](const Guide::Name& name) {
            if (copy.erase(name.text())) changed();
          },
      // The only callback that runs before the table is advertised.
      .onMountStatus =
          [&] {
            const bool now = labels.connected();
            if (now == std::exchange(connected, now)) return;
            if (now) {
              say("writer ", labels.fenixId(), " is there");
            } else {
              say("writer gone, labels kept: ", labels.members());
            }
          },
  });

  Pelko::MapDescriptor descriptor(Pelko::PelkoType::keyshadow);
  // When the shadow lets go of a table, it reports each of its keys as removed.
  descriptor.notifyOnFlush = true;
  bool advertised = false;
  // With this callback the first synchronisation runs in slices in the event loop, and the content
  // callbacks wait for advertiseCollectionReady().
  labels.init(descriptor, [&](Mem::ControlBase*, bool ready) {
    say(ready ? "ready" : "not ready");
    if (ready && !std::exchange(advertised, true)) labels.advertiseCollectionReady();
  });
  say("following ", labels.rootPath());

  for (;;) Kel::eventLoop().runOnce();
}
