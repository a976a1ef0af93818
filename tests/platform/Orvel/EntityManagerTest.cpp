/*
 * Tests mounting of shared entities against real database processes, and against purely local
 * managers. A client asks for a group of mounts, closes it, and learns the outcome once the event
 * loop has run; after that its entities carry changes both ways. Writes are therefore checked by
 * looping until another client sees them. Further tests cover how a connection is chosen, why one
 * fails or ends, and how a process can serve its own entities to others.
 */
#include "platform/Orvel/EntityManager.h"

#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "base/UnixSocket.h"
#include "entities/AgentAllocTrack.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/AttrLog/ConnectionDir.h"
#include "platform/Kel/AttrLog/Loopback.h"
#include "platform/Kel/Dir.h"
#include "platform/Orvel/DirMounter.h"
#include "platform/Orvel/Mounter.h"
#include "runtime/Exception.h"
#include "support/Loop.h"
#include "support/Orvel.h"
#include "support/TempDir.h"

namespace Orvel {
namespace {

using testing::HasSubstr;

Kel::Ptr<EntityManager> newManager() { return Kel::allocate<EntityManager>("em"); }

// Local mode and the system name are all that is set here; doInit is not called, so the manager
// works without a database process.
Kel::Ptr<EntityManager> localManager(const Kel::String& sysname) {
  const auto manager = newManager();
  manager->localIs(true);
  manager->sysnameIs(sysname);
  return manager;
}

struct CallingMounter : Mounter {
  explicit CallingMounter(std::function<void(MountStatus)> action) : call(std::move(action)) {}
  void doMountsComplete(MountStatus status, const Kel::Ptr<EntityManager>&) override {
    call(status);
  }
  std::function<void(MountStatus)> call;
};

// Keeps every entity it is handed, so a test can see both that delivery happened and that it
// happened once.
struct StatusMounter : DirMounter {
  StatusMounter(const Kel::Ptr<EntityManager>& manager, const Kel::String& path)
      : DirMounter("top", path, "Agent::Status", "r", manager, Kel::activityManager()->clock()) {}
  void handleComplete(const Kel::Ptr<Kel::Entity>& entity) override { entities.push_back(entity); }
  std::vector<Kel::Ptr<Kel::Entity>> entities;
};

TEST(EntityManager, CompletionComesFromTheLoopWithTheStoredValues) {
  OrvelProcess orvel;
  {
    OrvelClient writer;
    writer.mount<Agent::Status>("a/b/status", "wc")->agentSockNameIs(std::string(300000, 's'));
    // The round trip lets the database take in the 300000 characters before this client goes out
    // of scope.
    writer.roundTrip();
  }
  // The counter belongs to the process-wide activity manager, so the test compares against its
  // value at the start.
  const U64 mounts = Kel::activityManager()->status()->mountCompleteCount();
  const Kel::Ptr<EntityManager> manager = OrvelClient().manager();
  Kel::Ptr<Mounter> mounter = Kel::allocate<CallingMounter>([&](MountStatus status) {
    // Clearing the pointer is the signal the loop below waits for. It also drops the test's
    // reference during the mounter's own call, while the callback still needs its captures, so the
    // caller must hold another.
    mounter = nullptr;
    EXPECT_EQ(status, mountSuccess());
    EXPECT_EQ(manager->getEntity<Agent::Status>("/a/b/status")->agentSockName().size(), 300000u);
    EXPECT_TRUE(manager->allMountsComplete());
  });
  manager->getMountGroup(mounter)->doMount({"a/b/status", "Agent::Status", "rOf"});
  manager->getMountGroup(mounter)->doClose(false, "", 0.0);
  // The loop has not run since doClose, so the mount is still pending although the database
  // already has the entity.
  EXPECT_FALSE(manager->allMountsComplete());
  EXPECT_EQ(manager->getMountFailureDebugInfo(), "a/b/status (delayed)");
  EXPECT_FALSE(manager->getEntity("a/b/status"));

  ASSERT_TRUE(runUntil([&] { return !mounter; }));
  EXPECT_EQ(manager->getMountFailureDebugInfo(), "");
  EXPECT_EQ(Kel::activityManager()->status()->mountCompleteCount(), mounts + 1);
}

TEST(EntityManager, AWritableMountWinsAndAPathIsOneEntityInAnyOrder) {
  OrvelProcess orvel;
  OrvelClient other;
  const auto neighbour = other.mount<Agent::Status>("status/other", "wc");
  const auto seen = other.mount<Agent::Status>("status/own", "rc");
  const Mount dir{"status", "Kel::Dir", "rcI"}, own{"status/own", "Agent::Status", "wcIf"};
  const Mount again{"status/own", "Agent::Status", "r"};
  // Each inner list is mounted as one group and the groups follow one another, which covers the
  // directory before, after and together with its entry.
  const std::vector<std::vector<Mount>> orders[] = {
      {{dir, own, again}}, {{own, dir}}, {{dir}, {own}}, {{own}, {again}, {dir}}};

  for (const auto& groups : orders) {
    OrvelClient client;
    for (const std::vector<Mount>& group : groups) ASSERT_TRUE(client.tryMount(group));
    const auto status = client.manager()->getEntity<Agent::Status>("status/own");
    // The directory's entry and the separately mounted path must be the same object, or writes to
    // one would be missed by the other.
    EXPECT_EQ(client.manager()->getEntity<Kel::Dir>("status")->entityRef("own"), status);
    const U32 count = status->startCountInc();
    EXPECT_TRUE(runUntil([&] { return seen->startCount() == count; }));
    // This neighbour was reached through the read-only directory mount alone, so unlike status/own
    // it must refuse changes.
    EXPECT_THAT([&] { client.manager()->getEntity<Agent::Status>("status/other")->pidIs(1); },
                testing::ThrowsMessage<Kel::ReadOnlyException>(HasSubstr("pid")));
  }
  // Four orders with one increment each give 4, so every new client went on from the stored count
  // instead of starting at 0.
  EXPECT_EQ(seen->startCount(), std::size(orders));
}

TEST(EntityManager, AMountThatCannotBeMadeFailsWithItsReasonAndCreatesNothing) {
  const std::pair<Mount, const char*> cases[] = {
      {{"new/x", "Agent::Status", "w"}, "no such entity"},
      {{"logging/config", "Agent::Status", "wc"}, "is a Kel::LogConfig, not a Agent::Status"},
      {{"logging/config/x", "Agent::Status", "wc"}, "/wy/logging/config is not a directory"},
      {{"new/x", "No::Such", "wc"}, "unknown type No::Such"},
      {{"new/x", "Orvel::EntityManager", "wc"}, "not an attribute-logged type"},
      {{"new/x", "Agent::GlobalConfig", "wc"}, "cannot be a directory's entry"},
      {{"new/" + std::string(5000, 'x'), "Agent::Status", "wc"}, "too long"},
  };
  OrvelProcess orvel;
  for (const auto& [mount, reason] : cases) {
    OrvelClient client;
    // The mount of logging is valid by itself, but one bad member fails the whole group.
    EXPECT_FALSE(client.tryMount({mount, {"logging", "Kel::Dir", "r"}})) << reason;
    EXPECT_THAT(client.manager()->getMountFailureDebugInfo().stdString(), HasSubstr(reason));
    // A fresh look at the root shows that even the modes asking for creation left no new directory
    // behind.
    EXPECT_FALSE(client.mount<Kel::Dir>("")->entry("new"));
  }
}

TEST(DirMounter, WaitsForAnAbsentPathWithoutCreatingItOrHoldingUpTheOthers) {
  OrvelProcess orvel;
  Kel::globalDir()->entryDel("waiting");  // Of an earlier repetition.
  OrvelClient remote, remoteWriter, local(localManager("waiting"));
  // The first pair needs the database to carry the entity across; in the second, one local manager
  // both waits and writes.
  for (const auto& [reader, writer] : {std::pair(&remote, &remoteWriter), {&local, &local}}) {
    const auto mounter = Kel::allocate<StatusMounter>(reader->manager(), "peer/status");
    Kel::allocate<StatusMounter>(reader->manager(), "peer/status")->start();  // And is dropped.
    mounter->start();
    // A second start must not register twice: the final check expects exactly one delivered
    // entity.
    mounter->start();
    // The path does not exist yet, but waiting for it must not count as an unfinished mount.
    ASSERT_TRUE(runUntil([&] { return reader->manager()->allMountsComplete(); }));

    // A directory on the way may come and go first.
    const auto root = writer->mount<Kel::Dir>("", "w");
    // Waiting has not created the missing parent directory either.
    EXPECT_FALSE(root->entry("top"));
    writer->mount<Kel::Dir>("top/peer", "wc");
    root->entryDel("top");
    EXPECT_TRUE(mounter->entities.empty());
    const auto status = writer->mount<Agent::Status>("top/peer/status", "wc");
    status->pidIs(8);

    ASSERT_TRUE(runUntil([&] { return !mounter->entities.empty(); }));
    const auto copy = reader->manager()->getEntity<Agent::Status>("top/peer/status");
    EXPECT_TRUE(runUntil([&] { return copy->pid() == 8; }));
    EXPECT_THAT(mounter->entities, testing::ElementsAre(copy));
  }
}

TEST(EntityManager, ConnectsByDescriptorElseSocketNameElsePortElseDefault) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(Kel::NboAttrLog::listenOnLoopback(0).get(), reinterpret_cast<sockaddr*>(&address),
                &size);
  // Port 0 made the system pick a free port, which getsockname reports in network byte order;
  // byPort then listens on that number.
  const U16 port = ntohs(address.sin_port);
  const TempDir folder;
  const std::string path = folder.path() + "/db";
  // The other socket name keeps this process from being reached by the default name, so its pid
  // proves that the port was used.
  OrvelProcess byPort({"--orvelsockname", "other", "--orvelport", std::to_string(port)});
  OrvelProcess byName({"--orvelsockname", path});
  OrvelProcess byDefault;

  // Returns the pid that the reached database publishes in its own status, or 0 when no connection
  // came about, so each call shows which of the three processes answered.
  const auto pidReached = [](U16 toPort, const Kel::String& host, const Kel::String& sockName) {
    const auto manager = newManager();
    manager->doInit("wy", "", "", toPort, host, sockName, false, true, 0, true, "", true);
    return manager->doMountOrvelStatus(kPatience)
               ? static_cast<pid_t>(manager->getEntity<Status>(Status::kPath)->pid())
               : 0;
  };
  // Release hands the descriptor over, so it is not closed here. It leads to the default process
  // and wins over both a valid port and a socket name.
  Kel::NboAttrLog::externallySetSocket = Dravo::connectUnix(socketPath("wy")).release();
  EXPECT_EQ(pidReached(port, "localhost", path), byDefault.pid());
  // The same arguments now reach byName, because the preset descriptor served for one connection.
  EXPECT_EQ(pidReached(port, "localhost", path), byName.pid());
  EXPECT_EQ(pidReached(port, "localhost", ""), byPort.pid());
  EXPECT_EQ(pidReached(0, "", ""), byDefault.pid());
  // The host lies in a range reserved for documentation. A port that cannot be reached gives 0 and
  // does not fall back to the running default.
  EXPECT_EQ(pidReached(port, "192.0.2.1", ""), 0);
  Kel::NboAttrLog::externallySetSocket = -2;
  // With that value in place even the default, which answered a moment ago, is not reached.
  EXPECT_EQ(pidReached(0, "", ""), 0);
}

TEST(EntityManager, GivesUpOnADatabaseThatIsAbsentSilentOrAnotherSystems) {
  const auto reasonFor = [](const char* sysname, const char* sockName, double seconds) {
    const auto manager = newManager();
    manager->doInit(sysname, "", "", 0, "", sockName);
    EXPECT_FALSE(manager->doMountOrvelStatus(seconds));
    // After a failed start an ordinary mount must fail too, and leave a reason that can be read.
    EXPECT_FALSE(OrvelClient(manager).tryMount({{"x", "Kel::Dir", "rc"}}));
    return manager->getMountFailureDebugInfo().stdString();
  };
  EXPECT_THAT(reasonFor("wy", "", 0), HasSubstr("cannot connect"));
  EXPECT_THAT(reasonFor("../wy", "", 0), HasSubstr("cannot connect"));
  // The kernel completes connections to a listening socket by itself, so connecting works while
  // nobody answers and the wait of 0.05 seconds runs out.
  const Dravo::UnixListener silent(socketPath("mute"));
  EXPECT_THAT(reasonFor("mute", "", 0.05), HasSubstr("no answer"));
  OrvelProcess orvel;
  // The socket name leads to the process that serves wy, which has to turn away a client asking
  // for lab.
  EXPECT_THAT(reasonFor("lab", "wy-orvel", kPatience), HasSubstr("no system named \"lab\""));
}

TEST(EntityManager, ALostConnectionEndsTheProcess) {
  OrvelProcess orvel;
  ChildProcess client([] {
    const auto manager = newManager();
    manager->doInit("wy");
    ASSERT_TRUE(manager->doMountOrvelStatus(kPatience));
    // Standard error is unbuffered, so the line gets out without a flush although the child stays
    // in its loop.
    std::fputs("connected\n", stderr);
    (void)runUntil([] { return false; });
  });
  ASSERT_TRUE(client.awaitLine("connected"));
  orvel.kill();
  // The child's loop has no end of its own, so status 1 must come from the lost connection.
  EXPECT_EQ(client.wait(), 1);
  EXPECT_TRUE(client.printed("lost the connection to the state database"));
}

TEST(EntityManager, LocalEntitiesLiveBelowTheLocalRoot) {
  const auto manager = localManager("own");
  manager->localRootPathIs("/own/plugins/");
  const auto entity = manager->doCreateEntity("a/b", "Agent::Status", "w", true);
  // The trailing slash of the root path is not doubled in the full name.
  EXPECT_EQ(entity->fullName(), "/own/plugins/a/b");
  EXPECT_EQ(manager->doCreateEntity("a/b", "Agent::Status", "w", true), entity);
  // Asking again with the same type returns the existing entity; another type is refused and
  // leaves that entity in place, as the next check shows.
  EXPECT_THROW(manager->doCreateEntity("a/b", "Kel::Dir", "w", true), Kel::NameInUseException);
  EXPECT_EQ(manager->getEntity("a/b"), entity);
}

TEST(ConnectionDir, LetsAnotherProcessMountThisOnesEntities) {
  // The name has 10 + 89 = 99 characters, not far below the 108 bytes that a Linux socket address
  // has for a path.
  const std::string sockName = "lab-agent-" + std::string(89, 'n');
  ChildProcess agent([&] {
    const auto track = Kel::allocate<Agent::AllocTrack>("allocTrack");
    Kel::globalDir()->subdirIs("lab")->subdirIs("Agent2Agent")->entryIs(track);
    track->allocTrackSnapshotIs(Kel::AllocTrackRoot::snapshotEnt(12));
    const auto connections = Kel::Entity::singleton<Kel::NboAttrLog::ConnectionDir>();
    // A name that would leave the socket directory is reported and not served, and the valid name
    // after it still works.
    connections->listenDomainSockIs("../outside");
    connections->listenDomainSockIs(sockName);
    std::fputs("listening\n", stderr);
    (void)runUntil([] { return false; });
  });
  ASSERT_TRUE(agent.awaitLine("not serving mounts"));
  ASSERT_TRUE(agent.awaitLine("listening"));

  OrvelClient client("lab", sockName);
  const auto snapshot =
      client.mount<Agent::AllocTrack>("Agent2Agent/allocTrack")->allocTrackSnapshot();
  ASSERT_TRUE(snapshot && snapshot->type("Agent::AllocTrack"));
  EXPECT_EQ(snapshot->identifier(), 12u);
  // The agent's own track is alive when the snapshot is taken, so the count is at least 1.
  EXPECT_GE(snapshot->type("Agent::AllocTrack")->currentAllocations(), 1u);
}

}  // namespace
}  // namespace Orvel
