/*
 * Moves the Server's listening socket to follow listenDomainSock, creating the Server on first
 * need and keeping it for later changes.
 */
#include "platform/Kel/AttrLog/ConnectionDir.h"

#include "base/RunDir.h"
#include "platform/Kel/AttrLog/Connection.h"
#include "platform/Kel/AttrLog/Server.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Kel::NboAttrLog::ConnectionDir);

namespace Kel::NboAttrLog {

int externallySetSocket = -1;
constinit String externallySetSocketName;

void ConnectionDir::handleListenDomainSock() {
  if (!server_) server_ = std::make_shared<Server>(globalDir());
  // Stopping comes first, so an empty or unusable name does not leave the old path served.
  server_->stopListening();
  if (listenDomainSock().empty()) return;
  try {
    server_->listenOnPath(Dravo::runDirEntry({}, listenDomainSock()));
  } catch (const Dravo::Exception& error) {
    report(Dravo::concat("not serving mounts: ", error.what()));
  }
}

}  // namespace Kel::NboAttrLog
