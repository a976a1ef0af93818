// The container of a process's agents. It holds the start-up settings, and its life has four steps:
//
//   construction   applies the process environment           AgentContainerProcess.cpp
//   configuration  the command line, then the agent program  VantrelLib.cpp
//   doRunAgents()  connects, requests two mounts and loops   AgentContainerStart.cpp
//   creation       of the agents, once both mounts are in    AgentContainer.cpp

#pragma once

#include "agent/ExtraArg.h"
#include "platform/Kel/Dir.h"
#include "platform/Kel/Kit.h"
#include "platform/KelPyServer/Server.h"
#include "platform/Orvel/EntityManager.h"
#include "platform/Redundancy/RedundancyStatus.h"
#include "redundancy/RedundancyStatusManager.h"

/// The size of the buffer for a generated process title.
extern const int passiveMountNamingTitleMaxLen;

namespace Vantrel {

class CAgent;
class LogMounter;
class RedundancyStatusContainerMounter;

#define VANTREL_AGENT_INFO_ATTRS(ATTR)    \
  ATTR(Arg, 258, Kel::String, type, Type) \
  ATTR(Arg, 259, Kel::String, agentDirName, AgentDirName)

/// An agent that the process is to host: its name, its entity type and its directory.
class AgentInfo : public Kel::Entity, public Kel::HashMapMember {
  KEL_ENTITY(AgentInfo, VANTREL_AGENT_INFO_ATTRS)
  KEL_CONSTRUCTOR(name, type, agentDirName)
  AgentInfo(Kel::Name name, Kel::String type, Kel::String agentDirName)
      : Entity(std::move(name)), type_(std::move(type)), agentDirName_(std::move(agentDirName)) {}
};

#define VANTREL_AGENT_CONTAINER_ATTRS(ATTR)                                                     \
  ATTR(Value, 258, Kel::String, sysname, Sysname, "wy")                                         \
  ATTR(Custom, 259, Kel::String, title, Title)                                                  \
  ATTR(Value, 260, Kel::String, fullTitle, FullTitle)                                           \
  ATTR(Value, 261, Kel::Ptr<Kel::Dir>, sysRoot, SysRoot)                                        \
  ATTR(Custom, 262, bool, daemonize, Daemonize)                                                 \
  ATTR(Value, 263, Kel::String, pidFile, PidFile)                                               \
  ATTR(Value, 264, U16, orvelPort, OrvelPort)                                                   \
  ATTR(Value, 265, Kel::String, orvelSockName, OrvelSockName)                                   \
  ATTR(Value, 266, S32, orvelFd, OrvelFd, kNoFd)                                                \
  ATTR(Value, 267, U64, inputMountGenId, InputMountGenId)                                       \
  ATTR(Value, 268, U64, outputMountGenId, OutputMountGenId)                                     \
  ATTR(Value, 269, Kel::String, connName, ConnName)                                             \
  ATTR(Value, 270, Kel::String, inputMountProcName, InputMountProcName)                         \
  ATTR(Value, 271, Kel::String, host, Host)                                                     \
  ATTR(Value, 272, Kel::String, sliceId, SliceId)                                               \
  ATTR(Owned, 273, ExtraArg, extraArg, ExtraArg)                                                \
  ATTR(Value, 274, bool, local, Local)                                                          \
  ATTR(Value, 275, bool, scheduled, Scheduled)                                                  \
  ATTR(Value, 276, bool, passiveMount, PassiveMount)                                            \
  ATTR(Value, 277, bool, optionalMount, OptionalMount)                                          \
  ATTR(Value, 278, bool, implicitMount, ImplicitMount)                                          \
  ATTR(Value, 279, bool, started, Started)                                                      \
  ATTR(Value, 280, bool, bypassOrvelInit, BypassOrvelInit)                                      \
  ATTR(Value, 281, U16, agentId, AgentId)                                                       \
  ATTR(Map, 282, Redundancy::RedundancyProtocol, Redundancy::RedundancyRoleName,                \
       redundancyCriteria, RedundancyCriteria)                                                  \
  ATTR(Value, 283, Kel::String, agentTitle, AgentTitle)                                         \
  ATTR(Function, 284, handleOrvelFdConf)                                                        \
  ATTR(Value, 285, U16, pyServerPort, PyServerPort)                                             \
  ATTR(Value, 286, bool, isInetServer, IsInetServer)                                            \
  ATTR(Value, 287, Kel::String, pyServerIpAddress, PyServerIpAddress, "127.0.0.1")              \
  ATTR(Value, 288, Kel::String, pyServerUnixAddress, PyServerUnixAddress)                       \
  ATTR(Value, 289, bool, pyServerRunnable, PyServerRunnable, true)                              \
  ATTR(Value, 290, bool, pyServerAlreadyRunning, PyServerAlreadyRunning)                        \
  ATTR(Value, 291, bool, threadingOk, ThreadingOk, true)                                        \
  ATTR(Owned, 292, KelPyServer::Server, pyServerInet, PyServerInet)                             \
  ATTR(Owned, 293, KelPyServer::Server, pyServerUnix, PyServerUnix)                             \
  ATTR(Value, 294, Kel::Ptr<Orvel::EntityManager>, entityManager, EntityManager)                \
  ATTR(Owned, 295, LogMounter, logMounter, LogMounter)                                          \
  ATTR(Effect, 296, bool, logManagerComplete, LogManagerComplete, handleRequirementsComplete)   \
  ATTR(Value, 297, bool, redundancyStatusProvider, RedundancyStatusProvider)                    \
  ATTR(Owned, 298, RedundancyStatusContainerMounter, redundancyStatusMounter,                   \
       RedundancyStatusMounter)                                                                 \
  ATTR(Effect, 299, Kel::Ptr<Redundancy::RedundancyStatus>, redundancyStatus, RedundancyStatus, \
       handleRequirementsComplete)                                                              \
  ATTR(Owned, 300, Redundancy::Agent::RedundancyStatusManager, redundancyStatusMgr,             \
       RedundancyStatusMgr)                                                                     \
  ATTR(Map, 301, Kel::String, bool, plugin, Plugin)                                             \
  ATTR(Value, 302, Kel::String, pluginDir, PluginDir)                                           \
  ATTR(Value, 303, bool, noPlugins, NoPlugins)                                                  \
  ATTR(Map, 304, Kel::String, bool, preinitProfiles, PreinitProfiles)                           \
  ATTR(Members, 305, AgentInfo, agent, Agent)                                                   \
  ATTR(Value, 306, bool, logProcessStatus, LogProcessStatus, true)                              \
  ATTR(Function, 307, doAddAgent)                                                               \
  ATTR(Function, 308, setExternalProcTitle)                                                     \
  ATTR(Function, 309, setAgentId)                                                               \
  ATTR(Function, 310, setRedundancyCriteria)                                                    \
  ATTR(Function, 311, doStartAgents)                                                            \
  ATTR(Function, 312, handleRequirementsComplete)                                               \
  ATTR(Function, 313, doRunAgents)                                                              \
  ATTR(Value, 314, bool, initialized, Initialized)                                              \
  ATTR(Function, 315, handleInitialized)

/// An agent program gets its container from agentContainerIs() (container/VantrelLib.h).
class AgentContainer : public Kel::Entity {
 public:
  static constexpr S32 kNoFd = -1;

  KEL_ENTITY(AgentContainer, VANTREL_AGENT_CONTAINER_ATTRS)
  explicit AgentContainer(Kel::Name name);
  ~AgentContainer() override;

  /// Adds an agent of the registered entity type `type`. It is created later, from the event loop,
  /// in the directory `agentDirName`, or in one of its own name if that is empty.
  void doAddAgent(const Kel::Name& name, const Kel::String& type, const Kel::String& agentDirName);

  /// Starts, unless that is done, and runs the event loop for the rest of the process's life. What
  /// goes wrong in either ends the process with a message and status 1.
  void doRunAgents();

  /// Prepares the process and requests the mounts that the agents wait for.
  void doStartAgents();

  // These two act on the process, and notify nobody.

  void titleIs(const Kel::String& title);
  /// With true, returns in a background process; the calling one ends.
  void daemonizeIs(bool daemonize);

 private:
  /// Where the Python server listens; every agent's registration says so.
  struct ServerAddress {
    U16 port = 0;
    Kel::String socketName;
  };

  void handleInitialized();

  void setTitles();
  void setExternalProcTitle();
  void setAgentId();
  void setRedundancyCriteria();
  void connect();
  void handleOrvelFdConf();
  void mountRedundancyStatus();
  void mountLogConfig();

  void handleRequirementsComplete();
  ServerAddress startPyServers();
  void createAgent(const AgentInfo& info, const ServerAddress& address);
  void waitForActivePeer(const Kel::Ptr<CAgent>& agent);

  bool agentsCreated_ = false;
};

inline constexpr Kel::Factory<AgentInfo> agentInfoFactory;
inline constexpr Kel::Factory<AgentContainer> agentContainerFactory;

}  // namespace Vantrel
