/*
 * Runs the Orvel program as a process of its own and checks what its clients see of the database:
 * convergence under heavy change, the state left by a killed agent, the last write of a leaving
 * client, and start and shutdown. Child processes play the readers and agents and report on
 * stderr, which the parent waits for or compares. Contents are compared across processes by
 * digest, and Barrier tells a writer when its earlier changes have arrived.
 */
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include <gmock/gmock.h>

#include "base/UnixSocket.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "platform/Kel/AttrLog/ConnectionDir.h"
#include "platform/Kel/AttrLog/Out.h"
#include "platform/Kel/EventLoop.h"
#include "platform/Kel/LogManager.h"
#include "platform/Redundancy/RedundancyStatus.h"
#include "support/Loop.h"
#include "support/Orvel.h"
#include "support/ScopedEnv.h"

namespace {

using Agent::GlobalConfigDir;

// Asks for buffers of one byte, which the kernel raises to its minimum, so that writes soon stall
// and records arrive in pieces. The descriptor is released here and handed over through
// externallySetSocket, so the client has to be made right after it is set.
OrvelClient clientWithTinyBuffers() {
  const int fd = Dravo::connectUnix(Orvel::socketPath(Orvel::kDefaultSysname)).release();
  const int smallest = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
  Kel::NboAttrLog::externallySetSocket = fd;
  return OrvelClient();
}

/// An agent's side of the flush barrier.
struct Barrier {
  Barrier(OrvelClient& client, const Kel::String& agent)
      : config(client.mount<Agent::SyncConfig>(Cell::path("agent/sync/config/" + agent), "wc")),
        answers(client.mount<Agent::SyncStatusRoot>(Cell::path("agent/sync/status"))) {}

  // Gives 0 while the agent has no entry yet. That cannot be taken for an answer, since the first
  // round asked for is 1.
  U32 answer() const {
    const Agent::SyncStatus* const status = answers->status(config->name());
    return status ? status->syncResponseRound() : 0;
  }
  // Raises the request round and turns the loop until the answer equals it. Equality is enough
  // because the call waits for its own round before another can be asked for.
  bool flush() {
    const U32 round = config->syncRequestRoundInc();
    return runUntil([&] { return answer() == round; });
  }

  Kel::Ptr<Agent::SyncConfig> config;
  Kel::Ptr<Agent::SyncStatusRoot> answers;
};

/// The same for equal contents, in any process.
std::string digestOf(const GlobalConfigDir& dir) {
  // The hashes are added up, so the order in which the members are visited does not matter, and an
  // overflow wraps without harm.
  std::size_t sum = 0;
  for (const Agent::GlobalConfig* member : dir.agentGlobalConfig()) {
    sum += std::hash<std::string>()(
        Dravo::concat(member->name(), '|', member->trace().hash(), '|', member->gcovClearReq()));
  }
  // The closing dot marks where the sum ends. Without it a digest that ends in 12 would also be
  // contained in one that ends in 123.
  return Dravo::concat("digest ", dir.agentGlobalConfig().size(), ':', sum, '.');
}

/// Every trace is one letter repeated, so a torn or spliced string shows.
void churn(GlobalConfigDir& dir, std::mt19937& random, int changes) {
  for (int i = 0; i < changes; ++i) {
    const Kel::Name key = Kel::valueToString(random() % 60);
    // Of the eight choices, 0 deletes the key, 1 deletes it and makes it anew at once, and 2 to 7
    // create or change it. The odd ones also set a trace of up to 49999 letters, which may be
    // empty.
    const U32 choice = random() % 8;
    if (choice < 2) dir.agentGlobalConfigDel(key);
    if (choice == 0) continue;
    const auto member = dir.agentGlobalConfigIs(key);
    member->gcovClearReqInc();
    if (choice % 2) member->traceIs(std::string(random() % 50000, 'a' + random() % 26));
    // The loop turns after about one change in four, so several changes gather between two turns.
    if (random() % 4 == 0) Kel::eventLoop().runOnce(0);
  }
}

void expectWholeStrings(const GlobalConfigDir& dir) {
  for (const Agent::GlobalConfig* member : dir.agentGlobalConfig()) {
    const std::string_view trace = member->trace();
    // A string equals itself shifted by one only if all its letters are the same: for aaab, aab is
    // compared with aaa and differs. The empty case has to be tested first, because substr(1)
    // would throw on it.
    EXPECT_TRUE(trace.empty() || trace.substr(1) == trace.substr(0, trace.size() - 1));
  }
}

TEST(Database, AChurningWriterAStallingReaderAndTheDatabaseConverge) {
  OrvelProcess orvel;
  ChildProcess reader([] {
    OrvelClient client = clientWithTinyBuffers();
    const auto dir = client.mount<GlobalConfigDir>("agent/config", "rc");
    const auto end = client.mount<Agent::PingRequest>("end", "rc");
    std::fputs("mounted\n", stderr);
    // The strings are checked each time the condition is tried, so a torn one shows even if a
    // later change would mend it.
    ASSERT_TRUE(runUntil([&] {
      expectWholeStrings(*dir);
      return end->pingRequest() != 0;
    }));
    // The end mark comes through another mount than the directory, so a round trip is made before
    // the digest is taken.
    client.roundTrip();
    std::fputs(digestOf(*dir).c_str(), stderr);
  });
  ASSERT_TRUE(reader.awaitLine("mounted"));

  OrvelClient writer = clientWithTinyBuffers();
  const auto dir = writer.mount<GlobalConfigDir>("agent/config", "w");
  Barrier barrier(writer, "writer");
  std::mt19937 random(1);
  for (int round = 0; round < 6; ++round) {
    // Rounds 0, 2 and 4 run against a stopped reader and the odd ones let it go on. The last is
    // round 5, so the reader is running when the end mark comes.
    reader.signal(round % 2 ? SIGCONT : SIGSTOP);
    churn(*dir, random, 400);
    ASSERT_TRUE(barrier.flush());

    // Another process looks, while this one sends nothing more.
    ChildProcess witness([] {
      std::fputs(digestOf(*OrvelClient().mount<GlobalConfigDir>("agent/config")).c_str(), stderr);
    });
    EXPECT_EQ(witness.wait(), 0);
    EXPECT_TRUE(witness.printed(digestOf(*dir))) << "round " << round;
  }
  writer.mount<Agent::PingRequest>("end", "w")->pingRequestIs(1);
  ASSERT_TRUE(runUntil([&] { return !reader.running(); }));
  EXPECT_EQ(reader.wait(), 0);
  EXPECT_TRUE(reader.printed(digestOf(*dir)));
}

TEST(Database, AKilledAgentIsNoLongerReadyAndItsNextRunCanFlush) {
  OrvelProcess orvel;
  const Kel::String statusPath = Cell::path("agent/status/Demo");
  ChildProcess agent([&] {
    OrvelClient client = clientWithTinyBuffers();
    const auto status = client.mount<Agent::Status>(statusPath, "wc");
    status->startCountInc();
    status->readyIs(true);
    // A second request under the same agent name but another directory, also raised to 1. The next
    // run checks that both are back at 0.
    client.mount<Agent::SyncConfig>(Cell::path("agent/sync/configOrvel/Demo"), "wc")
        ->syncRequestRoundInc();
    // Answered before the churn starts, so the database holds an answer of 1 when the agent is
    // killed.
    ASSERT_TRUE(Barrier(client, "Demo").flush());
    const auto dir = client.mount<GlobalConfigDir>("agent/config", "wc");
    std::mt19937 random(2);
    churn(*dir, random, 200);
    std::fputs("churning\n", stderr);
    // Never returns, so the kill comes while changes are still being made.
    for (;;) churn(*dir, random, 100);
  });
  ASSERT_TRUE(agent.awaitLine("churning"));

  OrvelClient next;
  const auto status = next.mount<Agent::Status>(statusPath, "w");
  const auto second = next.mount<Agent::SyncConfig>(Cell::path("agent/sync/configOrvel/Demo"));
  Barrier barrier(next, "Demo");
  // A client that merely mounted the status must not be taken for the agent when it goes, so ready
  // and the answer have to survive its leaving.
  OrvelClient().mount<Agent::Status>(statusPath, "w");  // Only looks, and leaves.
  next.roundTrip();
  EXPECT_TRUE(status->ready());
  EXPECT_EQ(barrier.answer(), 1u);

  agent.kill();
  ASSERT_TRUE(runUntil([&] { return !status->ready(); }));
  next.roundTrip();
  // The start count stays, unlike ready: what the agent last wrote is not wiped as a whole.
  EXPECT_EQ(status->startCount(), 1u);
  EXPECT_EQ(barrier.config->syncRequestRound() + second->syncRequestRound() + barrier.answer(), 0u);
  // The next request is round 1 again. Had the old answer of 1 stayed, flush would have returned
  // at once with nothing flushed.
  EXPECT_TRUE(barrier.flush());
  expectWholeStrings(*next.mount<GlobalConfigDir>("agent/config"));
}

TEST(Database, KeepsTheLastChangesOfAClientThatLeavesAtOnce) {
  OrvelProcess orvel;
  OrvelClient watcher;
  const auto seen = watcher.mount<Agent::Status>("status", "rc");
  {
    OrvelClient client;
    // The client ends right after this write, with no turn of the loop in between, and the write
    // has to arrive all the same.
    client.mount<Agent::Status>("status", "w")->pidIs(3);
  }
  EXPECT_TRUE(runUntil([&] { return seen->pid() == 3; }));
}

TEST(Database, AnswersNoRoundInATreeThatIsThePeersOwn) {
  using namespace Kel::NboAttrLog;
  // The records are written by hand, so that the peer offers a tree of its own under ids it has
  // chosen: 3 for sync, 5 and 7 for its two entries and 9 for the config of Demo.
  Out out;
  out.record({EntityId::kConnection, kHello}, kMagic, kVersion, "wy", "");
  out.record({EntityId::kConnection, kOrphan}, PayloadSection::kType, "Kel::Dir",
             PayloadSection::kName, "sync", PayloadSection::kId, EntityId{3});
  out.record({EntityId{3}, 258, kMember}, "status", EntityId{5}, "Agent::SyncStatusRoot");
  out.record({EntityId{3}, 258, kMember}, "config", EntityId{7}, "Kel::Dir");
  out.record({EntityId{7}, 258, kMember}, "Demo", EntityId{9}, "Agent::SyncConfig");
  out.record({EntityId{9}, 258, kSyncRound}, U32{1});
  // Entity id 0 is a fault put in on purpose. Its message shows that the records ahead of it were
  // read, and that none of them ended the connection first.
  out.record({EntityId::kNone, 0});

  OrvelProcess orvel;
  const Dravo::FileDescriptor socket = Dravo::connectUnix(Orvel::socketPath("wy"));
  ASSERT_GT(::write(socket.get(), out.pending().data(), out.pending().size()), 0);
  EXPECT_TRUE(orvel.awaitLine("bad entity id 0"));
  // The database still serves others after this peer.
  OrvelClient().roundTrip();
}

TEST(Database, ProvidesWhatAgentsMountWithoutCreating) {
  // Has to be set before the process starts and inherits it. Cell 7 is then expected beside cells
  // 1 and 2.
  ScopedEnv ownCell("VANTREL_CELL_ID", "7");
  OrvelProcess orvel({"--sysname", "lab"});
  OrvelClient client("lab");
  client.mount<Kel::LogConfig>("logging/config");
  for (const U32 cell : {1, 2, 7}) {
    client.mount<Agent::PingRequest>(Cell::path("agent/pingRequest", cell));
    client.mount<Agent::SyncStatusRoot>(Cell::path("agent/sync/status", cell));
    const auto status =
        client.mount<Redundancy::RedundancyStatus>(Cell::path("redundancy/status", cell));
    EXPECT_TRUE(status->initialized());
    EXPECT_EQ(status->mode(), Redundancy::redundancyModeActive);
  }
}

TEST(Database, RefusesABadCommandLineAndARivalAndEndsCleanly) {
  // 64 is EX_USAGE of sysexits.h. The port 70000 does not fit into 16 bits.
  EXPECT_EQ(ChildProcess({ORVEL_PROGRAM, "--orvelport", "70000"}).wait(), 64);
  // The system name goes into the path of the socket, so one with a slash would lead to another
  // directory.
  EXPECT_EQ(ChildProcess({ORVEL_PROGRAM, "--sysname", "../x"}).wait(), 64);

  OrvelProcess().kill();  // Leaves its socket behind.
  // Has to start in spite of the dead process's socket, whereas the rival meets a live one and
  // gives up.
  OrvelProcess orvel;
  ChildProcess rival(std::vector<std::string>{ORVEL_PROGRAM});
  EXPECT_EQ(rival.wait(), 1);
  EXPECT_TRUE(rival.printed("cannot listen"));

  OrvelClient client;
  client.roundTrip();
  orvel.signal(SIGTERM);
  EXPECT_EQ(orvel.wait(), 0);
  // Unlike the kill above, SIGTERM leaves time to remove the socket, so access has to fail here.
  EXPECT_NE(::access(Orvel::socketPath(Orvel::kDefaultSysname).c_str(), F_OK), 0);
  EXPECT_TRUE(runUntil([&] { return !client.lost().empty(); }));
}

}  // namespace
