/*
 * Gives a process its part in a shared tree of entities, as the server that publishes it or as a
 * client that mounts pieces of it. doInit() settles the role: a local manager stops there, a
 * server fills in its Status entity and listens, and a client dials a socket and passes it to
 * table_. Mounts and the loss of the connection are then handled by table_, while groups_ holds
 * the mount groups. Entities created here go below localRootPath(), where entityAt() looks when
 * nothing is mounted at the path.
 */
#include "platform/Orvel/EntityManager.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base/RunDir.h"
#include "base/UnixSocket.h"
#include "platform/Kel/AttrLog/ConnectionDir.h"
#include "platform/Kel/AttrLog/Loopback.h"
#include "platform/Kel/AttrLog/Server.h"
#include "platform/Kel/Define.h"
#include "platform/Orvel/MountTable.h"
#include "platform/Orvel/Mounter.h"
#include "runtime/Exception.h"

KEL_DEFINE_TYPE(Orvel::Status);
KEL_DEFINE_TYPE(Orvel::EntityManager);

namespace Orvel {
namespace {

namespace Log = Kel::NboAttrLog;

constexpr double kDefaultPatience = 10;

struct Dialled {
  std::string peerName;
  Dravo::FileDescriptor socket;  // None, with errno set, after a failure.
};

// Owns `fd` only once it proves to be a socket; before that a failure leaves it open. Later
// failures close it on return.
Dravo::FileDescriptor takeOver(int fd) {
  int domain;
  socklen_t size = sizeof domain;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) return {};
  Dravo::FileDescriptor socket(fd);
  if (domain == AF_UNIX && !Dravo::peerIsTrusted(fd)) {
    errno = EACCES;
    return {};
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // Close-on-exec has been set by now, so programs that this process starts do not inherit the
  // connection.
  return socket;
}

Dialled dial(const Kel::String& sysname, U16 port, const Kel::String& host,
             const Kel::String& sockName) {
  // The exchange uses the preset descriptor up, so a second dial goes by name or port.
  if (const int fd = std::exchange(Log::externallySetSocket, -1); fd != -1) {
    const Kel::String& name = Log::externallySetSocketName;
    return {name.empty() ? Dravo::concat("descriptor ", fd) : name.stdString(), takeOver(fd)};
  }
  // A socket name wins over a port, and port 0 without a name leads to the default path for
  // `sysname`.
  if (!sockName.empty() || port == 0) {
    const std::string path = socketPath(sysname, sockName);
    return {path, Dravo::connectUnix(path)};
  }
  if (!host.empty() && host != "localhost" && host != "127.0.0.1") {
    Dravo::InvalidArgumentException::throwException(host, " is not the loopback host");
  }
  return {Dravo::concat("port ", port), Log::connectToLoopback(port)};
}

// Makes the parent directories as it goes: `a/b/c` gives the directories `a` and `b` and the entry
// `c`.
Kel::Ptr<Kel::Entity> createBelow(Kel::Ptr<Kel::Dir> dir, const Kel::String& path,
                                  const Kel::String& typeName) {
  std::vector<Kel::Name> names = Log::splitPath(path);
  // Must precede the calls to back() and pop_back(), which are undefined on an empty vector.
  if (names.empty()) Kel::throwRangeException("an entity needs a path");
  const Kel::KelType& type = Kel::knownType(typeName);
  const Kel::Name name = names.back();
  names.pop_back();
  for (const Kel::Name& parent : names) dir = dir->subdirIs(parent);
  const Kel::Ptr<Kel::Entity> present = dir->entityRef(name);
  // An entity of the wanted type, or of one derived from it, may be there already; one of another
  // type is refused and not replaced.
  if (present && !present->fwkType()->isA(type)) {
    Kel::throwNameInUseException(Dravo::concat(present->fullName(), " is not a ", typeName));
  }
  return dir->entryIs(name, typeName)->ptr();
}

}  // namespace

std::string socketPath(const Kel::String& sysname, const Kel::String& sockName) {
  // A name with a slash is a path already. Otherwise it is an entry of the run directory, by
  // default `ar-orvel` for the sysname `ar`.
  if (sockName.pos(0, '/') != Kel::String::npos) return sockName.stdString();
  return Dravo::runDirEntry({}, sockName.empty() ? sysname + "-orvel" : sockName);
}

EntityManager::EntityManager(Kel::Name name)
    : Entity(std::move(name)), table_(std::make_unique<MountTable>(*this)) {}

EntityManager::~EntityManager() {
  // Groups are shared and may outlive the manager, so they must not keep a pointer to it.
  for (const Kel::Ptr<MountGroup>& group : groups_) group->manager_ = nullptr;
}

void EntityManager::doInit(const Kel::String& sysname, const Kel::String&, const Kel::String&,
                           U16 port, const Kel::String& host, const Kel::String& sockName,
                           bool server, bool, double, bool, const Kel::String&, bool scheduled,
                           bool, bool) {
  sysnameIs(sysname);
  // Only ever switches the role on: a false argument leaves an isServer() that was set earlier in
  // force.
  if (server) isServerIs(true);
  if (local()) return;
  if (isServer()) return listen(port, sockName);
  try {
    Dialled dialled = dial(sysname, port, host, sockName);
    if (!dialled.socket) Dravo::SystemException::throwException(dialled.peerName);
    table_->connect(std::move(dialled.socket), dialled.peerName, scheduled);
  } catch (const Dravo::Exception& error) {
    // A failed connection does not throw at the caller but reaches the table as a disconnect.
    // Errors from listen() above do go to the caller.
    table_->disconnect(Dravo::concat("cannot connect to the state database: ", error.what()));
  }
}

void EntityManager::listen(U16 port, const Kel::String& sockName) {
  const Kel::Ptr<Kel::Dir> root = Kel::globalDir()->subdirIs(sysname());
  // The Status entity has its process id before the server exists, so no client can find it
  // unfilled. createBelow() has checked the type, which the static cast relies on.
  Kel::staticCast<Status>(createBelow(root, Status::kPath, Status::_kelType.name))
      ->pidIs(::getpid());
  server_ = std::make_unique<Log::Server>(Kel::globalDir());
  if (port != 0) server_->listenOnLoopback(port);
  // The Unix socket is opened whatever the port; the loopback port is an extra.
  server_->listenOnPath(socketPath(sysname(), sockName));
}

bool EntityManager::doMountOrvelStatus(double seconds) {
  const Mount mount(Status::kPath, Status::_kelType.name, "r");
  // A wait of 0 or less becomes kDefaultPatience, so it does not mean a poll.
  return table_->mountNow(mount, seconds > 0 ? seconds : kDefaultPatience);
}

Kel::Ptr<MountGroup> EntityManager::getMountGroup(const Kel::Ptr<Mounter>& mounter) {
  if (!mounter) Kel::throwRangeException("a mount group needs a mounter");
  for (const Kel::Ptr<MountGroup>& group : groups_) {
    // At most one open group exists for a mounter. A closed one is passed over, and the mounter
    // gets a new group.
    if (group->mounter_ == mounter && !group->closed_) return group;
  }
  return groups_.emplace_back(Kel::allocate<MountGroup>(*this, mounter));
}

Kel::Ptr<Kel::Entity> EntityManager::entityAt(const Kel::String& path) const {
  // What is mounted at the path takes precedence over a local entity there. With the local root
  // `a`, the path `b/c` is then looked up as `a/b/c`.
  if (Kel::Ptr<Kel::Entity> mounted = table_->entityAt(path)) return mounted;
  if (localRootPath().empty()) return nullptr;
  return Log::entityAt(Kel::globalDir(), Log::splitPath(localRootPath() + "/" + path));
}

Kel::Ptr<Kel::Entity> EntityManager::doCreateEntity(const Kel::String& path,
                                                    const Kel::String& typeName, const Kel::String&,
                                                    bool) {
  if (localRootPath().empty()) throw Kel::InternalException("localRootPath is not set");
  // Uses the same prefix as entityAt(), so that the new entity can be found again by the same
  // `path`.
  return createBelow(Kel::globalDir(), localRootPath() + "/" + path, typeName);
}

// A group that is still listed holds this back even if it is closed.
bool EntityManager::allMountsComplete() const { return groups_.empty() && table_->isSettled(); }

Kel::String EntityManager::getMountFailureDebugInfo() const { return table_->troubleText(); }

void EntityManager::printAllMountGroupDebugInfo() const {
  for (const Kel::Ptr<MountGroup>& group : groups_) {
    Log::report(Dravo::concat("mount group of ", group->mounter_->name(), ": ",
                              group->closed_ ? "closed, " : "open, ", group->outstanding_,
                              " outstanding"));
  }
}

void EntityManager::printMountTableDebugInfo(bool) const { table_->print(); }

void EntityManager::connectionLostHandlerIs(std::function<void(const std::string&)> handler) {
  // There is one handler, so a new one replaces the last.
  table_->connectionLostHandler = std::move(handler);
}

}  // namespace Orvel
