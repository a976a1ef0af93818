#include "platform/Kel/AttrLog/Loopback.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/Exception.h"

namespace Kel::NboAttrLog {
namespace {

constexpr int kConnectMilliseconds = 5000;

// Accepted sockets inherit the options of their listener.
Dravo::FileDescriptor newSocket() {
  Dravo::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return socket;
  const int on = 1;
  ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  return socket;
}

bool callWithAddress(decltype(::connect)* call, const Dravo::FileDescriptor& socket, U16 port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return call(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

Dravo::FileDescriptor listenOnLoopback(U16 port) {
  Dravo::FileDescriptor socket = newSocket();
  if (!socket || !callWithAddress(::bind, socket, port) || ::listen(socket.get(), SOMAXCONN) != 0) {
    Dravo::SystemException::throwException("cannot listen on port ", port);
  }
  return socket;
}

Dravo::FileDescriptor connectToLoopback(U16 port) {
  Dravo::FileDescriptor socket = newSocket();
  if (!socket || (!callWithAddress(::connect, socket, port) && errno != EINPROGRESS)) return {};

  int error = ETIMEDOUT;
  socklen_t size = sizeof error;
  pollfd interest{socket.get(), POLLOUT, 0};
  if (TEMP_FAILURE_RETRY(::poll(&interest, 1, kConnectMilliseconds)) > 0) {
    ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size);
  }
  if (error == 0) return socket;
  errno = error;
  return {};
}

}  // namespace Kel::NboAttrLog
