#include "platform/KelPyServer/Server.h"

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <csignal>

#include "base/Exception.h"
#include "base/RunDir.h"
#include "platform/Kel/Define.h"

namespace KelPyServer {
namespace {

constexpr char kFolder[] = "pyserver";

// Sockets named after a process id are never taken over, so they would pile up with every restart.
void removeSocketsOfDeadProcesses() {
  const std::string folder = Dravo::runDir(kFolder);
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  while (const dirent* entry = entries ? ::readdir(entries.get()) : nullptr) {
    const std::string path = Dravo::concat(folder, '/', entry->d_name);
    U64 pid;
    if (Dravo::parseDecimal(entry->d_name, INT_MAX, pid) &&
        ::kill(static_cast<pid_t>(pid), 0) != 0 && !Dravo::connectUnix(path) &&
        errno == ECONNREFUSED) {
      ::unlink(path.c_str());
    }
  }
}

std::string socketPath(std::string_view address) {
  if (address.starts_with('/')) return std::string(address);
  if (!address.empty()) return Dravo::runDirEntry(kFolder, address);
  removeSocketsOfDeadProcesses();
  return Dravo::runDirEntry(kFolder, Dravo::concat(::getpid()));
}

Dravo::FileDescriptor listenOnTcp(const char* address, U16 port) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address, Dravo::concat(port).c_str(), &hints, &found) != 0) {
    Dravo::InvalidArgumentException::throwException('\'', address, "' is not an IP address");
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found, ::freeaddrinfo);

  Dravo::FileDescriptor socket(
      ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int on = 1;
  if (!socket || ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(socket.get(), found->ai_addr, found->ai_addrlen) != 0 ||
      ::listen(socket.get(), SOMAXCONN) != 0) {
    Dravo::SystemException::throwException("cannot listen on ", address, " port ", port);
  }
  return socket;
}

}  // namespace

KEL_DEFINE_TYPE(KelPyServer::Server);

void Server::doStartServer(U16 port, const Kel::String& ipAddress, const Kel::String& unixAddress,
                           bool /*threadingOk*/, bool inet) {
  watch_.reset();
  unix_.reset();
  inet_.reset();
  if (inet) {
    inet_ = listenOnTcp(ipAddress.empty() ? "127.0.0.1" : ipAddress.charPtr(), port);
  } else {
    unix_.emplace(socketPath(unixAddress));
  }
  watch_ = Dravo::Platform::watchFd(inet ? inet_.get() : unix_->fd(), *this);
}

U16 Server::port() const {
  // Both families keep the port in the same place.
  static_assert(offsetof(sockaddr_in, sin_port) == offsetof(sockaddr_in6, sin6_port));
  sockaddr_in6 address{};
  socklen_t length = sizeof address;
  if (inet_) ::getsockname(inet_.get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin6_port);
}

}  // namespace KelPyServer
