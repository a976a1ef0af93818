#pragma once

#include <memory>

#include "platform/Kel/Kit.h"

namespace Kel::NboAttrLog {

class Server;

/// A socket, connected to the state database, that the process was started with; -1 for none. The
/// next entity manager that connects takes it over.
extern int externallySetSocket;
/// What messages call that connection.
extern String externallySetSocketName;

#define KEL_CONNECTION_DIR_ATTRS(ATTR) \
  ATTR(Effect, 258, String, listenDomainSock, ListenDomainSock, handleListenDomainSock)

/// The singleton through which any process serves mounts of its own entities, on the socket
/// `listenDomainSock` in the run directory. A name that cannot be listened on is reported on
/// standard error, and the process goes on without.
class ConnectionDir : public Entity {
  KEL_ENTITY(ConnectionDir, KEL_CONNECTION_DIR_ATTRS)

 private:
  void handleListenDomainSock();

  std::shared_ptr<Server> server_;
};

}  // namespace Kel::NboAttrLog
