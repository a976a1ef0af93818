// The small libraries through which a process presents itself.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "base/File.h"
#include "base/RunDir.h"
#include "platform/AgentDirectory/Registration.h"
#include "platform/AgentLogging/LogFunctor.h"
#include "platform/KelPyServer/Server.h"
#include "platform/ProcTitle/ProcTitle.h"
#include "platform/Toggle/Toggle.h"
#include "platform/Torvik/AgentIdManager.h"
#include "platform/Zeeko/Zeeko.h"
#include "platform/ZovuRor/WatchdogEnable.h"
#include "support/ChildProcess.h"
#include "support/Loop.h"
#include "support/TraceCapture.h"

namespace {

using Dravo::concat;
using Dravo::readFile;
using testing::HasSubstr;

Toggle readAtLoad("Late");

TEST(Toggle, FollowsTheEnvironmentUntilItsFirstUse) {
  ScopedEnv setting("VANTREL_TOGGLES", "Other,Late");
  EXPECT_EQ(getToggleState("Late", false), kToggleOn);
  EXPECT_TRUE(readAtLoad.isOn());
  EXPECT_FALSE(Toggle("Lat").isOn());
  setting.valueIs("Lat");
  EXPECT_EQ(getToggleState("Late", false), kToggleOn | kToggleSettled);
  EXPECT_EQ(getToggleState("Lat", true), kToggleSettled);
}

TEST(Zeeko, CountersAreSharedByNameAndCanBeSwitchedOff) {
  Zeeko::defaultZeekoNameIs("A");
  ++*Zeeko::write("hits");
  ++*Zeeko::write("hits");
  Zeeko::defaultZeekoNameIs("B");
  Zeeko::enabledIs(false);
  ++*Zeeko::write("hits");
  Zeeko::enabledIs(true);
  EXPECT_EQ(Zeeko::writer("A").counters().at("hits"), 2u);
  EXPECT_TRUE(Zeeko::writer().counters().empty());
}

TEST(ProcTitle, RenamesTheProcessAndLeavesItsArgumentsAlone) {
  const std::string path = program_invocation_name;
  const std::string arguments = readFile("/proc/self/cmdline")->substr(path.size());
  ChildProcess child([&] {
    char* argv[] = {program_invocation_name, nullptr};
    procTitleIs(1, argv, "x", std::string(5000, 'x').c_str(), "x");
    procTitleIs(1, argv, "Short", "A+B", "Demo");
    EXPECT_EQ(readFile("/proc/self/comm"), "Short\n");
    EXPECT_EQ(readFile("/proc/self/cmdline"),
              "A+B" + std::string(path.size() - 3, '\0') + arguments);
    EXPECT_EQ(argv[0], path);

    // A made-up command line may be read-only.
    char* madeUp[] = {const_cast<char*>("/opt/agent"), nullptr};
    procTitleIs(1, madeUp, "Short", "A+B", "Demo");
    char title[kProcTitleSize];
    createAgentProcTitle(1, madeUp, title);
    EXPECT_STREQ(title, "agent");
  });
  EXPECT_EQ(child.wait(), 0);
}

TEST(AgentIdManager, KnowsOnlyTheSoundLinesOfItsFile) {
  const auto ids = Kel::allocate<Torvik::AgentIdManager>(Kel::Name("am"));
  ids->doInit();
  EXPECT_EQ(ids->getAgentId("Demo"), ids->kNoAgentId);

  Dravo::writeFile(Dravo::runDirEntry("", "agent-ids"), "Big=65537\n\nBare\nWord=x\nDemo=1023");
  ids->doInit();
  EXPECT_EQ(ids->getAgentId("Demo"), 1023);
  EXPECT_EQ(ids->agentId().size(), 1u);
}

TEST(Registration, IsWrittenInsideTheRunDirectoryOnly) {
  const auto write = [](const char* name, const char* sysname) {
    Kel::allocate<KelAgentDirectory::Registration>(name, sysname, "", 7000, "/s")->doWrite();
  };
  Kel::allocate<ZovuRor::WatchdogEnable>()->enabledIs(true);
  write("Demo", "wy");
  EXPECT_EQ(readFile(Dravo::runDirEntry("agents/wy", "Demo")),
            concat("name=Demo\nsysname=wy\nsubsystemId=\nlisteningPort=7000\n",
                   "listeningSocketName=/s\npid=", ::getpid(), "\nwatchdog=1\n"));
  EXPECT_THROW(write("../Demo", "wy"), Dravo::InvalidArgumentException);
  EXPECT_THROW(write("Demo", "../.."), Dravo::InvalidArgumentException);
}

TEST(AgentLogging, AnnouncesTheProcessUnderItsTitle) {
  const TraceCapture syslog("Syslog");
  AgentLogging::LogFunctor::setup("Demo");
  EXPECT_THAT(syslog.text(), HasSubstr(">Demo: %AGENT_PROCESS_STARTED-6: Process Demo started"));
}

class PyServer : public testing::Test {
 protected:
  static bool hangsUpOn(const Dravo::FileDescriptor& client) {
    char byte;
    return client && runUntil([&] { return ::recv(client.get(), &byte, 1, MSG_DONTWAIT) == 0; });
  }

  Kel::Ptr<KelPyServer::Server> server = Kel::allocate<KelPyServer::Server>(Kel::Name("py"));
};

TEST_F(PyServer, ListensOnAUnixSocketAndClearsAwayThoseOfTheDead) {
  ChildProcess predecessor([&] {
    server->doStartServer(0, "", "", true, false);
    std::puts(server->sockName().charPtr());
  });
  const std::string leftOver = predecessor.readLine().value();
  ASSERT_EQ(predecessor.wait(), 0);
  ASSERT_EQ(::access(leftOver.c_str(), F_OK), 0);

  server->doStartServer(0, "", "", true, false);
  EXPECT_NE(::access(leftOver.c_str(), F_OK), 0);
  EXPECT_EQ(server->port(), 0);
  EXPECT_TRUE(hangsUpOn(Dravo::connectUnix(server->sockName().stdString())));
  EXPECT_THROW(server->doStartServer(0, "", "../s", true, false), Dravo::InvalidArgumentException);
}

TEST_F(PyServer, ListensOnTcp) {
  server->doStartServer(0, "127.0.0.1", "", true, true);
  const sockaddr_in address{AF_INET, htons(server->port()), {htonl(INADDR_LOOPBACK)}, {}};
  const Dravo::FileDescriptor client(::socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
  EXPECT_TRUE(hangsUpOn(client));

  const auto rival = Kel::allocate<KelPyServer::Server>(Kel::Name("rival"));
  EXPECT_THROW(rival->doStartServer(server->port(), "", "", true, true), Dravo::SystemException);
  EXPECT_THROW(rival->doStartServer(0, "no.address", "", true, true),
               Dravo::InvalidArgumentException);
}

}  // namespace
