// The one writer of the table of labels: a plain program, which needs no state database. It takes
// over the table that an earlier writer left, changes it as its arguments say, and then serves its
// readers until it is stopped.
//
//     table-writer [--fresh] [NAME=TEXT | -NAME]...
//
// NAME=TEXT writes a label and -NAME removes one. --fresh removes the earlier writer's files
// instead of taking them over.

#include <cstdio>
#include <string_view>

#include "TableLabels.h"
#include "base/Text.h"
#include "platform/Kel/EventLoop.h"

namespace {

template <class... Values>
void say(const Values&... values) {
  std::puts(Dravo::concat("writer: ", values...).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Guide::Labels labels(Guide::kLabelsTable);
  Pelko::MapDescriptor descriptor(Pelko::PelkoType::writer, 1024);
  int first = 1;
  if (argc > 1 && argv[1] == std::string_view("--fresh")) {
    descriptor.cleanupFirst = true;
    ++first;
  }
  // Once this returns, the table is usable here and readers can find it.
  labels.init(descriptor);
  say(labels.members(), " labels in ", labels.rootPath(), ", identity ", labels.fenixId());

  for (int i = first; i < argc; ++i) {
    const std::string_view change = argv[i];
    if (change.starts_with('-')) {
      const auto name = Guide::Name::of(change.substr(1));
      say(name, labels.safeRemove(name) ? " removed" : " was not there");
    } else {
      const auto equals = change.find('=');
      const Guide::Label label(Guide::Name::of(change.substr(0, equals)),
                               equals == change.npos ? "" : change.substr(equals + 1));
      labels.safeWrite(label);
      say(label.key(), "=", label.text());
    }
  }

  // Readers need nothing from here, but key shadows hear of changes through the loop.
  say("serving");
  for (;;) Kel::eventLoop().runOnce();
}
