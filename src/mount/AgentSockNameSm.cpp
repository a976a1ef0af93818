#include "mount/AgentSockNameSm.h"

#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Vantrel::AgentSockNameSm);

namespace Vantrel {
namespace {

constinit Kel::TraceHandle trace("Agent");

constexpr std::size_t kMaxSockNameLength = 99;
constexpr std::size_t kShortSysnameLength = 20;

/// The system's name gives way first: it is the agent's that tells two sockets apart.
Kel::String sockNameFor(const Kel::String& sysname, const Kel::Name& agentName) {
  const Kel::String suffix = "-agent-" + agentName;
  const Kel::String whole = sysname + suffix;
  if (whole.size() <= kMaxSockNameLength) return whole;
  KEL_TRACE(trace, 1, "handleInitialized truncating sockName ", whole);
  return (sysname.substr(0, kShortSysnameLength) + suffix).substr(0, kMaxSockNameLength);
}

}  // namespace

AgentSockNameSm::AgentSockNameSm(Kel::String sysname, Kel::Ptr<Agent::Status> status)
    : sysname_(std::move(sysname)), agentStatus_(std::move(status)) {
  handleInitialized();
}

void AgentSockNameSm::handleInitialized() {
  const auto connections = Kel::Entity::singleton<Kel::NboAttrLog::ConnectionDir>();
  if (connections->listenDomainSock().empty()) {
    connections->listenDomainSockIs(sockNameFor(sysname(), agentStatus()->name()));
  }
  entityLogManagerIs(connections);
  handleListenDomainSock();
}

void AgentSockNameSm::handleListenDomainSock() {
  const Kel::String sockName = entityLogManager()->listenDomainSock();
  KEL_TRACE(trace, 5, "handleListenDomainSock agentSockName change ",
            agentStatus()->agentSockName(), " to ", sockName);
  agentStatus()->agentSockNameIs(sockName);
}

}  // namespace Vantrel
