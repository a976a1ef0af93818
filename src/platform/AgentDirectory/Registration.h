#pragma once

#include "platform/Kel/Kit.h"

namespace KelAgentDirectory {

#define AGENT_REGISTRATION_ATTRS(ATTR)                                  \
  ATTR(Arg, 258, Kel::String, sysname, Sysname)                         \
  ATTR(Arg, 259, Kel::String, subsystemId, SubsystemId)                 \
  ATTR(Arg, 260, U16, listeningPort, ListeningPort)                     \
  ATTR(Arg, 261, Kel::String, listeningSocketName, ListeningSocketName) \
  ATTR(Function, 262, doWrite)

/// Tells other processes where an agent can be found.
class Registration : public Kel::Entity {
  KEL_ENTITY(Registration, AGENT_REGISTRATION_ATTRS)
  KEL_CONSTRUCTOR(name, sysname, subsystemId, listeningPort, listeningSocketName)

  Registration(Kel::Name name, Kel::String sysname, Kel::String subsystemId, U16 listeningPort,
               Kel::String listeningSocketName);

  /// Writes the file "agents/<sysname>/<name>" of the run directory: a line `key=value` for each
  /// attribute, for "pid" and for "watchdog". It stays until the agent's next start replaces it.
  /// Throws if the names cannot be file names, or the file cannot be written.
  void doWrite();
};

}  // namespace KelAgentDirectory
