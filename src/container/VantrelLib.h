// The way into an agent process:
//
//     int main(int argc, char** argv) {
//       const auto container = agentContainerIs("Demo", argc, argv);
//       container->doAddAgent("Demo", "DemoAgent", "");
//       container->doRunAgents();
//     }

#pragma once

#include "container/AgentContainer.h"

/// An option of the agent program's own. Its value reaches the agents through their `extraArg`.
struct ExtraOption_s {
  const char* name;
  const char* arg;  ///< The argument's name in the help; null if the option takes none.
  const char* doc;
};

/// The number of options that every agent program has.
extern const int standard_options_len;

/// Creates the process's container, which applies the environment, and parses the command line into
/// it. A bad command line ends the process with status 64.
Kel::Ptr<Vantrel::AgentContainer> agentContainerIs(const Kel::String& name, int argc, char** argv,
                                                   bool withSliceId = false, int nExtra = 0,
                                                   const ExtraOption_s* extra = nullptr);

/// Sets TRACE, unless it is set and `overwrite` is false, and applies it.
void traceSettingIs(const char* value, bool overwrite);
