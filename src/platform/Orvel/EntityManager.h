#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Kel/Kit.h"
#include "platform/Orvel/MountGroup.h"

namespace Kel::NboAttrLog {
class Server;
}

namespace Orvel {

class MountTable;

/// The system name of a process that is given none.
inline constexpr char kDefaultSysname[] = "wy";

/// Where the state database listens. A `sockName` with a slash is a path, any other names a socket
/// in the run directory, and the empty one stands for "<sysname>-orvel".
std::string socketPath(const Kel::String& sysname, const Kel::String& sockName = {});

#define ORVEL_STATUS_ATTRS(ATTR) ATTR(Value, 258, U32, pid, Pid)

/// The state database's own status.
class Status : public Kel::Entity {
  KEL_LOGGED_ENTITY(Status, ORVEL_STATUS_ATTRS)

  static constexpr char kPath[] = "Orvel/status";
};

#define ORVEL_ENTITY_MANAGER_ATTRS(ATTR)                      \
  ATTR(Value, 258, Kel::String, sysname, Sysname)             \
  ATTR(Value, 259, bool, local, Local)                        \
  ATTR(Value, 260, bool, isServer, IsServer)                  \
  ATTR(Value, 261, bool, locallyReadOnly, LocallyReadOnly)    \
  ATTR(Value, 262, Kel::String, localRootPath, LocalRootPath) \
  ATTR(Value, 263, Kel::String, agentName, AgentName)         \
  ATTR(Value, 264, U64, inputMountGenId, InputMountGenId)     \
  ATTR(Value, 265, U64, outputMountGenId, OutputMountGenId)   \
  ATTR(Value, 266, Kel::String, inputMountProcName, InputMountProcName)

/// A process's view of a state database, or of any process that serves mounts.
///
/// With `local` or `isServer` set before the first mount, the process holds the entities itself,
/// in the global directory's entry `sysname`, and a mount group creates those that are absent.
/// `locallyReadOnly` is set by the program, to tell its agents that they are not to write yet.
class EntityManager : public Kel::Entity {
  KEL_ENTITY(EntityManager, ORVEL_ENTITY_MANAGER_ATTRS)

  explicit EntityManager(Kel::Name name);
  ~EntityManager() override;

  /// Connects: by the handed-over descriptor (Kel::NboAttrLog::externallySetSocket), else to
  /// `sockName`, else to `port` on the loopback `host`, else to the system's default socket. If
  /// that fails, so does every mount. A server listens instead, on its socket and on a port that is
  /// not 0, or raises Dravo::SystemException. With `scheduled`, the changes of one turn of the
  /// event loop merge before they leave. The unnamed arguments have no effect.
  void doInit(const Kel::String& sysname, const Kel::String& = {}, const Kel::String& = {},
              U16 port = 0, const Kel::String& host = {}, const Kel::String& sockName = {},
              bool server = false, bool = true, double = 0, bool = true, const Kel::String& = {},
              bool scheduled = false, bool = false, bool = true);

  /// Mounts Orvel::Status without the event loop. False, with the reason on standard error, unless
  /// that is done within `seconds`; 0 stands for ten.
  bool doMountOrvelStatus(double seconds = 0);

  /// The mounter's open group, or a new one.
  Kel::Ptr<MountGroup> getMountGroup(const Kel::Ptr<Mounter>& mounter);

  /// What a completed mount covers at `path`, else the local entity there. Null if there is none
  /// or it is no T.
  template <class T = Kel::Entity>
  Kel::Ptr<T> getEntity(const Kel::String& path) const {
    return Kel::dynamicCast<T>(entityAt(path));
  }

  /// Gets or creates an entity that stays in this process, at `path` below `localRootPath`.
  Kel::Ptr<Kel::Entity> doCreateEntity(const Kel::String& path, const Kel::String& typeName,
                                       const Kel::String& mode = "w", bool = true);

  /// A DirMounter that waits for an absent path does not count.
  bool allMountsComplete() const;

  /// Names the mounts that are outstanding or have failed; empty if there are none.
  Kel::String getMountFailureDebugInfo() const;
  // These write to standard error.
  void printAllMountGroupDebugInfo() const;
  void printMountTableDebugInfo(bool = false) const;

  /// Called with the reason when the connection is lost. Without a handler that ends the process
  /// with a message and status 1.
  void connectionLostHandlerIs(std::function<void(const std::string&)> handler);

  /// Null unless doInit() has made this a server.
  Kel::NboAttrLog::Server* server() const { return server_.get(); }

 private:
  friend class DirMounter;
  friend class MountGroup;

  void listen(U16 port, const Kel::String& sockName);
  Kel::Ptr<Kel::Entity> entityAt(const Kel::String& path) const;

  std::vector<Kel::Ptr<MountGroup>> groups_;  // Those that are not complete.
  const std::unique_ptr<MountTable> table_;
  std::unique_ptr<Kel::NboAttrLog::Server> server_;
};

}  // namespace Orvel
