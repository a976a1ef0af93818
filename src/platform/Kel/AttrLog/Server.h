#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FileDescriptor.h"
#include "platform/Kel/Dir.h"

namespace Kel::NboAttrLog {

class Session;

/// Serves mounts to any number of peers. Each peer names a system, which is a directory in
/// `systems`, and its paths start there.
class Server {
 public:
  class Observer {
   public:
    /// A change from `peer` has been stored in `entity`.
    virtual void handleWritten(const Session& peer, Entity& entity) = 0;
    virtual void handlePeerGone(const Session& peer) = 0;

   protected:
    ~Observer() = default;
  };

  explicit Server(Ptr<Dir> systems);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  void observerIs(Observer* observer) { observer_ = observer; }

  // These raise Dravo::SystemException.

  /// Admits the processes of this user and of root.
  void listenOnPath(const std::string& path);
  /// Admits every process of this machine.
  void listenOnLoopback(U16 port);
  void stopListening();

  /// Takes over a connected stream socket.
  void serve(Dravo::FileDescriptor socket);

 private:
  friend class Session;
  class Listener;

  void end(const Session& session);

  const Ptr<Dir> systems_;
  Observer* observer_ = nullptr;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::unordered_map<const Session*, std::unique_ptr<Session>> sessions_;
};

}  // namespace Kel::NboAttrLog
