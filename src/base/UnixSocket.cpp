#include "base/UnixSocket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include "base/Exception.h"

namespace Dravo {
namespace {

bool fitsAddress(const std::string& path) { return path.size() < sizeof(sockaddr_un::sun_path); }

// A short path to whatever `fd` has open.
std::string aliasOf(const FileDescriptor& fd) { return concat("/proc/self/fd/", fd.get()); }

// Calls bind() or connect() with a path that fits an address.
bool callWithAddress(decltype(::connect)* call, const FileDescriptor& socket,
                     const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return call(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

FileDescriptor newSocket(int type) {
  return FileDescriptor(::socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// Binds under a short name in the same folder, then gives the file its real name.
bool bindLongPath(const FileDescriptor& socket, const FileDescriptor& folder,
                  const std::string& path) {
  const std::string draft = aliasOf(folder) + "/.binding";
  ::unlink(draft.c_str());
  return callWithAddress(::bind, socket, draft) && std::rename(draft.c_str(), path.c_str()) == 0;
}

// Removes an abandoned socket. False, with errno set, if anything else has the name.
bool vacate(const std::string& path, int type) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (S_ISSOCK(status.st_mode) && !connectUnix(path, type) && errno == ECONNREFUSED) {
    return ::unlink(path.c_str()) == 0;
  }
  errno = EADDRINUSE;
  return false;
}

ino_t inodeOf(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

ucred peerOf(int fd) {
  constexpr ucred kUnknown{0, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
  ucred peer;
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 ? peer : kUnknown;
}

}  // namespace

UnixListener::UnixListener(std::string path, int type)
    : path_(std::move(path)), socket_(newSocket(type)), creator_(::getpid()) {
  const std::string folderPath = path_.substr(0, path_.rfind('/') + 1) + '.';
  const FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Until it listens, a new socket looks abandoned. The lock keeps a rival from concluding that.
  const bool listening = socket_ && folder &&
                         TEMP_FAILURE_RETRY(::flock(folder.get(), LOCK_EX)) == 0 &&
                         vacate(path_, type) &&
                         (fitsAddress(path_) ? callWithAddress(::bind, socket_, path_)
                                             : bindLongPath(socket_, folder, path_)) &&
                         ::listen(socket_.get(), SOMAXCONN) == 0;
  if (!listening) SystemException::throwException("cannot listen on ", path_);
  inode_ = inodeOf(path_);
}

UnixListener::~UnixListener() {
  if (::getpid() == creator_ && inodeOf(path_) == inode_) ::unlink(path_.c_str());
}

FileDescriptor UnixListener::accept() {
  for (;;) {
    FileDescriptor connection = acceptConnection(socket_.get());
    if (!connection || peerIsTrusted(connection.get())) return connection;
  }
}

FileDescriptor connectUnix(const std::string& path, int type) {
  FileDescriptor file;
  if (!fitsAddress(path)) {
    file.reset(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!file) return {};
  }
  FileDescriptor socket = newSocket(type);
  if (!socket || !callWithAddress(::connect, socket, file ? aliasOf(file) : path)) return {};
  if (peerIsTrusted(socket.get())) return socket;
  errno = EACCES;
  return {};
}

FileDescriptor acceptConnection(int listener) {
  const auto next = [listener] {
    return FileDescriptor(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  };
  // Held back to make room for the connection that is to be refused.
  static FileDescriptor spare;
  const auto holdSpare = [] { spare.reset(::open("/", O_PATH | O_CLOEXEC)); };
  if (!spare) holdSpare();

  FileDescriptor connection = next();
  if (!connection && (errno == EMFILE || errno == ENFILE)) {
    spare.reset();
    next();
    holdSpare();
  }
  return connection;
}

bool peerIsTrusted(int fd) {
  const uid_t user = peerOf(fd).uid;
  return user == ::geteuid() || user == 0;
}

pid_t peerPid(int fd) { return peerOf(fd).pid; }

}  // namespace Dravo
