/*
 * Accepts connections on Unix sockets and loopback ports and owns a Session for each. A Listener
 * accepts when its socket becomes readable and passes the connection to serve(). The session then
 * stays in sessions_, under its own address, until it calls end() or the server goes.
 */
#include "platform/Kel/AttrLog/Server.h"

#include <optional>

#include "base/UnixSocket.h"
#include "platform/Kel/AttrLog/Loopback.h"
#include "platform/Kel/AttrLog/Session.h"

namespace Kel::NboAttrLog {

class Server::Listener final : Dravo::Platform::FdEventHandler {
 public:
  Listener(Server& server, const std::string& path)
      : server_(server), unix_(path), watch_(Dravo::Platform::watchFd(unix_->fd(), *this)) {}
  Listener(Server& server, U16 port)
      : server_(server),
        tcp_(NboAttrLog::listenOnLoopback(port)),
        watch_(Dravo::Platform::watchFd(tcp_.get(), *this)) {}

 private:
  void readFdEvent(int fd) override {
    Dravo::FileDescriptor socket = unix_ ? unix_->accept() : Dravo::acceptConnection(fd);
    if (socket) server_.serve(std::move(socket));
  }

  Server& server_;
  std::optional<Dravo::UnixListener> unix_;
  Dravo::FileDescriptor tcp_;
  // Declared last, so it is set up after the socket it watches and destroyed before it.
  Dravo::Platform::FdWatch watch_;
};

Server::Server(Ptr<Dir> systems) : systems_(std::move(systems)) {}

Server::~Server() = default;

void Server::listenOnPath(const std::string& path) {
  listeners_.push_back(std::make_unique<Listener>(*this, path));
}

void Server::listenOnLoopback(U16 port) {
  listeners_.push_back(std::make_unique<Listener>(*this, port));
}

void Server::stopListening() { listeners_.clear(); }

void Server::serve(Dravo::FileDescriptor socket) {
  auto session = std::make_unique<Session>(*this, std::move(socket));
  // std::move is only a cast here, so get() still yields the address for the key.
  sessions_.emplace(session.get(), std::move(session));
}

void Server::end(const Session& session) {
  // Keeps the session alive, though no longer listed, until the observer has been told.
  const auto held = sessions_.extract(&session);
  if (observer_) observer_->handlePeerGone(session);
}

}  // namespace Kel::NboAttrLog
