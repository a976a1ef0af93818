#include "platform/ProcTitle/ProcTitle.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Immortal.h"

namespace {

struct Titles {
  std::string external;
  std::string programName;
  // Where the kernel reads the first word of the command line, and what stood there.
  char* const visible = program_invocation_name;
  std::string programPath = visible;
};

Titles& titles() { return Dravo::immortal<Titles>(); }

}  // namespace

void createAgentProcTitle(int argc, const char* const* argv, char* buffer) {
  const char* const path = argc > 0 ? argv[0] : program_invocation_name;
  std::snprintf(buffer, kProcTitleSize, "%s", ::basename(path));
}

const char* externalProcTitle() { return titles().external.c_str(); }

void externalProcTitleIs(const char* title) { titles().external = title; }

void procTitleIs(int argc, char** argv, const char* shortTitle, const char* title,
                 const char* programName) {
  Titles& state = titles();
  ::prctl(PR_SET_NAME, shortTitle);
  state.programName = programName;
  program_invocation_name = program_invocation_short_name = state.programName.data();

  if (argc < 1 || (argv[0] != state.visible && argv[0] != state.programPath.data())) return;
  argv[0] = state.programPath.data();
  std::strncpy(state.visible, title, state.programPath.size());
}
