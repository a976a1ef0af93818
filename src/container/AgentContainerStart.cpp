// From doRunAgents() to the event loop.

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "agent/TimeStamp.h"
#include "agent/Trace.h"
#include "base/Assert.h"
#include "base/File.h"
#include "base/FileDescriptor.h"
#include "container/AgentContainer.h"
#include "container/ContainerMounters.h"
#include "container/Require.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/ActivityLock.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/AttrLog/ConnectionDir.h"
#include "platform/Kel/LogManager.h"
#include "platform/Kel/System.h"
#include "platform/Olk/Unpage.h"
#include "platform/ProcTitle/ProcTitle.h"
#include "platform/Torvik/AgentIdManager.h"
#include "platform/ZovuRor/CmdLineArgs.h"

const int passiveMountNamingTitleMaxLen = kProcTitleSize;

namespace Vantrel {
namespace {

constexpr std::size_t kShortTitleLength = 12;
constexpr U32 kProtocolCount = 4;
constexpr char kCliServerTitle[] = "BrevlidHelper-CliServer";

void writePidFile(const Kel::String& path) {
  Dravo::FileDescriptor file(
      ::open(path.charPtr(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) {
    printStampedLine({"Unable to open pid file ", path});
    std::exit(EXIT_FAILURE);
  }
  if (!Dravo::writeAll(file.get(), Dravo::concat(::getpid())) || ::close(file.release()) != 0) {
    printStampedLine({"Unable to write pid file ", path, ": ", std::strerror(errno)});
    std::exit(EXIT_FAILURE);
  }
}

void requestMount(Orvel::EntityManager& entityManager, const Kel::Ptr<Orvel::Mounter>& mounter,
                  const Orvel::Mount& mount) {
  const auto group = entityManager.getMountGroup(mounter);
  group->doMount(mount);
  group->doClose(false, "", 0);
}

std::string criteriaText(const AgentContainer& container) {
  std::string text;
  for (const auto& entry : container.redundancyCriteria()) {
    text += Dravo::concat(" ", entry.key, "-", entry.value);
  }
  return text;
}

}  // namespace

void AgentContainer::doRunAgents() {
  try {
    if (!started()) doStartAgents();
  } catch (const std::exception& error) {
    abandonStartup({error.what()});
  }
  {
    const Kel::LockAnchor guard(Kel::ActivityLockAnchor::lock());
    Olk::unpage();
    AGENT_TRACE(0, "Passing control to the activity manager");
    Kel::ActivityFacility::activityManagerConfig()->executionTimeIs(Kel::kEndOfTime);
  }
  Kel::activityManager()->enableSmartPtrLockCheckIs(true);
  Kel::System::doRun();
}

void AgentContainer::doStartAgents() {
  const Kel::LockAnchor guard(Kel::ActivityLockAnchor::lock());
  AGENT_TRACE(5, "doStartAgents");
  DRAVO_ASSERT(agent().size() != 0, "no agent was added");

  setTitles();
  if (passiveMount()) AGENT_TRACE(0, "PASSIVE MOUNTS ENABLED FOR CAGENT ", title());
  AGENT_TRACE(0, "OrvelFd=", orvelFd(), ", title=", title(), ", agentTitle()=", agentTitle(),
              ", externalProctitle()=", externalProcTitle(), ", number of agents=", agent().size(),
              ", inGenId=", inputMountGenId(), ", outGenId=", outputMountGenId(),
              ", connName=", connName(), ", inputMountProcName=", inputMountProcName());

  if (!entityManager()) connect();
  if (!entityManager()->local() && !bypassOrvelInit()) {
    STARTUP_REQUIRE(entityManager()->doMountOrvelStatus(0),
                    "no state database answers for the system ", sysname());
  }
  mountRedundancyStatus();
  startedIs(true);

  Kel::ActivityFacility::activityManagerConfig()->sysnameIs(sysname());
  sysRootIs(Kel::globalDir()->subdirIs(sysname()));
  sysRoot()->subdirIs("Orvel")->subdirIs("agent");
  if (!pidFile().empty()) writePidFile(pidFile());
  sysRoot()->entryIs("cell", "Cell::Status");
  mountLogConfig();
}

/// The titles, and the two settings that are looked up once the external one is known.
void AgentContainer::setTitles() {
  if (agentTitle().empty()) {
    STARTUP_REQUIRE(orvelFd() == kNoFd, "--orvelfd needs --agenttitle");
    const auto arguments = singleton<ZovuRor::CmdLineArgs>();
    char generated[passiveMountNamingTitleMaxLen];
    createAgentProcTitle(arguments->argc(), arguments->argv(), generated);
    fullTitleIs(generated);
  } else {
    fullTitleIs(agentTitle());
  }
  setExternalProcTitle();
  setAgentId();
  setRedundancyCriteria();

  if (!title().empty()) return;
  Kel::String names;
  for (const AgentInfo* info : agent()) {
    if (!names.empty()) names += '+';
    names += info->name();
  }
  titleIs(names);
}

void AgentContainer::titleIs(const Kel::String& title) {
  title_ = title;
  const auto arguments = singleton<ZovuRor::CmdLineArgs>();
  if (arguments->argc() != 0) {
    procTitleIs(arguments->argc(), arguments->argv(), title.substr(0, kShortTitleLength).charPtr(),
                title.charPtr(), title.charPtr());
  }
  const auto logManager = singleton<Kel::LogManager>();
  logManager->syslogProcTitleIs(title);
  logManager->syslogFacilityIs(LOG_LOCAL4);
}

void AgentContainer::setExternalProcTitle() {
  externalProcTitleIs(fullTitle().charPtr());
  AGENT_TRACE(0, "Set externalProcTitle()= ", externalProcTitle(), ", fullTitle=", fullTitle());
}

void AgentContainer::setAgentId() {
  if (const char* text = std::getenv("AGENTID")) {
    agentIdIs(static_cast<U16>(std::strtol(text, nullptr, 10)));
    AGENT_TRACE(0, "Set agentId to ", agentId(), " via environment variable");
    return;
  }
  const auto manager = Kel::allocate<Torvik::AgentIdManager>("am");
  manager->doInit();
  const U16 id = manager->getAgentId(externalProcTitle());
  if (id > Torvik::AgentIdManager::kMaxAgentId) {
    AGENT_TRACE(0, "AgentId not found in the default file.  Not setting it");
    return;
  }
  agentIdIs(id);
  AGENT_TRACE(0, "Found in default file.  Set agentId to ", agentId());
}

void AgentContainer::setRedundancyCriteria() {
  if (const char* value = std::getenv("REDUNDANCY_CRITERIA")) {
    AGENT_TRACE(0, "Found redundancyCriteria of ", value, " via environment variable");
    for (std::string_view items = value; !items.empty();) {
      std::string_view item = Dravo::takeItem(items, ",");
      if (item.find(':') == item.npos) {
        AGENT_TRACE(0, "Skipping the redundancyCriteria item without a role: ", item);
        continue;
      }
      const Kel::String protocol = Dravo::takeItem(item, ":");
      const Kel::String role = Dravo::takeItem(item, ":");
      redundancyCriteriaIs(Redundancy::RedundancyProtocolInstance(protocol),
                           Redundancy::RedundancyRoleNameInstance(role));
    }
  } else {
    AGENT_TRACE(0, "No redundancyCriteria found, using defaults");
  }
  for (U32 ordinal = 0; ordinal < kProtocolCount; ++ordinal) {
    const auto protocol = Redundancy::RedundancyProtocolInstance(ordinal);
    if (!redundancyCriteriaHas(protocol)) redundancyCriteriaIs(protocol, {});
  }
  AGENT_TRACE(0, "Set final redundancyCriteria:", criteriaText(*this));
}

void AgentContainer::connect() {
  const auto em = Kel::allocate<Orvel::EntityManager>("cEm");
  entityManagerIs(em);
  if (orvelFd() != kNoFd) {
    STARTUP_REQUIRE(passiveMount(), "--orvelfd is only for programs with passive mounts");
    AGENT_TRACE(0, "Setup OrvelFd and its friends");
    handleOrvelFdConf();
    em->inputMountGenIdIs(inputMountGenId());
    em->outputMountGenIdIs(outputMountGenId());
    em->inputMountProcNameIs(inputMountProcName());
  } else {
    AGENT_TRACE(0, "Not using OrvelFd");
  }
  em->agentNameIs(externalProcTitle());

  Kel::String mountFlags;
  if (passiveMount()) mountFlags += 'p';
  if (optionalMount()) mountFlags += 'O';
  if (implicitMount()) mountFlags += 'M';
  em->doInit(sysname(), "", "", orvelPort(), host(), orvelSockName(), false, true, 0, true,
             mountFlags, scheduled(), false, true);
}

void AgentContainer::handleOrvelFdConf() {
  AGENT_TRACE(0, "handleOrvelFdConf: OrvelFd=", orvelFd(), ", title=", title(),
              ", agentTitle()=", agentTitle(), ", number of agents=", agent().size(),
              ", inGenId=", inputMountGenId(), ", outGenId=", outputMountGenId(),
              ", connName=", connName());
  if (orvelFd() == kNoFd) return;
  Kel::NboAttrLog::externallySetSocket = orvelFd();
  Kel::NboAttrLog::externallySetSocketName = connName();
}

void AgentContainer::mountRedundancyStatus() {
  const Kel::String path = Cell::path("redundancy/status", 0);
  const bool provider = redundancyStatusProvider();
  requestMount(*entityManager(),
               redundancyStatusMounterIs("redundancyStatusMounter", path, provider, this),
               {path, "Redundancy::RedundancyStatus", provider ? "wf" : "rO"});
}

void AgentContainer::mountLogConfig() {
  requestMount(*entityManager(), logMounterIs("logMounter", this),
               {kLogConfigPath, "Kel::LogConfig", title() == kCliServerTitle ? "wi" : "r"});
}

}  // namespace Vantrel
