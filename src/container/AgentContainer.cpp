// Creating the hosted agents.

#include "container/AgentContainer.h"

#include <cstdlib>

#include "agent/PeerStatusDirMounter.h"
#include "agent/TimeStamp.h"
#include "agent/Trace.h"
#include "base/Assert.h"
#include "container/ContainerMounters.h"
#include "container/Require.h"
#include "platform/AgentDirectory/Registration.h"
#include "platform/AgentLogging/LogFunctor.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/Define.h"
#include "redundancy/SwitchoverGuardSm.h"

KEL_DEFINE_TYPE(Vantrel::AgentInfo);
KEL_DEFINE_TYPE(Vantrel::AgentContainer);

namespace Vantrel {
namespace {

/// The cell that ACTIVE_CELLID names, else the other one of the supervisors 1 and 2.
U32 activeCellId() {
  const U32 cellId = Cell::cellId();
  U32 activeCell = 0;
  if (const char* text = std::getenv("ACTIVE_CELLID")) {
    activeCell = static_cast<U32>(std::strtol(text, nullptr, 10));
    // In a path, cell 0 stands for the own cell.
    if (activeCell == 0) activeCell = cellId;
  } else {
    STARTUP_REQUIRE(cellId < 3, "cell ", cellId, " needs ACTIVE_CELLID to find its peer");
    activeCell = 3 - cellId;
  }
  STARTUP_REQUIRE(activeCell != Cell::cellId(), "ACTIVE_CELLID must name another cell");
  return activeCell;
}

}  // namespace

AgentContainer::AgentContainer(Kel::Name name) : Entity(std::move(name)) { handleInitialized(); }

AgentContainer::~AgentContainer() = default;

void AgentContainer::doAddAgent(const Kel::Name& name, const Kel::String& type,
                                const Kel::String& agentDirName) {
  DRAVO_ASSERT(initialized());
  const Kel::String dirName = agentDirName.empty() ? name : agentDirName;
  AGENT_TRACE(5, "doAddAgent name:", name, " type:", type, " agentDir:", dirName);
  agentIs(name, type, dirName);
}

void AgentContainer::handleRequirementsComplete() {
  AGENT_TRACE(5, "handleRequirementsComplete");
  if (!redundancyStatus() || !logManagerComplete()) {
    AGENT_TRACE(9, "Requirements to start agent are not yet complete.");
    return;
  }
  if (std::exchange(agentsCreated_, true)) return;

  const ServerAddress address = startPyServers();
  for (const Kel::Ptr<AgentInfo> info : agent()) createAgent(*info, address);
  if (logProcessStatus()) AgentLogging::LogFunctor::setup(title());
}

AgentContainer::ServerAddress AgentContainer::startPyServers() {
  if (pyServerAlreadyRunning()) return {pyServerPort(), pyServerUnixAddress()};
  if (!pyServerRunnable()) return {};

  ServerAddress address;
  AGENT_TRACE(3, "Create pyServerUnix on unix address:", pyServerUnixAddress());
  pyServerUnixIs("pyServerListener")
      ->doStartServer(0, "", pyServerUnixAddress(), threadingOk(), /*inet=*/false);
  address.socketName = pyServerUnix()->sockName();
  if (isInetServer()) {
    pyServerInetIs("pyServerListener")
        ->doStartServer(pyServerPort(), pyServerIpAddress(), "", threadingOk(), /*inet=*/true);
    address.port = pyServerInet()->port();
    AGENT_TRACE(3, "Created pyServerInet on ip address", pyServerIpAddress(), " port ",
                address.port);
  }
  return address;
}

void AgentContainer::createAgent(const AgentInfo& info, const ServerAddress& address) {
  const Kel::Ptr<Kel::Dir> dir = sysRoot()->subdirIs(info.agentDirName());
  AGENT_TRACE(1, "creating agent ", info.name(), " of type ", info.type(),
              " dirEntity:", dir->fullName());
  dir->entryIs(info.name(), info.type());
  const Kel::Ptr<CAgent> ag = dir->entityRef<CAgent>(info.name());
  DRAVO_ASSERT(ag, info.type(), " is not an agent type");

  ag->extraArgIs(extraArg());
  ag->sliceIdIs(sliceId());
  ag->agentOrvelNameIs(info.name());
  ag->agentDirNameIs(info.agentDirName());
  ag->entityManagerIs(entityManager());
  ag->redundancyStatusMgrIs(redundancyStatusMgr());
  ag->redundancyStatusIs(redundancyStatus());
  ag->doPreInit();  // May change agentOrvelName.
  AGENT_TRACE(5, "created agent directory ", dir->fullName());

  const auto registration =
      ag->agentDirectoryIs(ag->agentOrvelName(), sysname(), "", address.port, address.socketName);
  AGENT_TRACE(5, "handleRequirementsComplete listenPort set ", address.port);
  AGENT_TRACE(5, "handleRequirementsComplete pServerUnix set ", address.socketName);
  registration->doWrite();

  if (ag->shouldWaitForActiveReady()) {
    waitForActivePeer(ag);
  } else {
    ag->initializedIs(true);
  }
}

void AgentContainer::waitForActivePeer(const Kel::Ptr<CAgent>& ag) {
  ag->switchoverGuardSmIs(ag->agentOrvelName(), redundancyStatus());
  const Kel::String path = Cell::path("agent/status/" + ag->agentOrvelName(), activeCellId());
  printStampedLine({"waiting for active peer ", ag->agentOrvelName()});
  ag->peerStatusDirMounterIs("", path, ag->entityManager(), Kel::activityManager()->clock(), ag)
      ->start();
}

}  // namespace Vantrel
