// A peer's inbound stream, as the attribute-log server meets it on one end of a socket pair.
//
// Each input is everything that the peer sends before it stops sending. The server serves a small
// tree of its own; it must refuse what is wrong, keep the rest of its process sound, and end the
// connection once the stream has ended.

#include <sys/socket.h>

#include <bit>
#include <cerrno>

#include "entities/AgentAllocTrack.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "fuzz/Target.h"
#include "platform/Kel/AttrLog/MountResolver.h"
#include "platform/Kel/AttrLog/Out.h"
#include "platform/Kel/AttrLog/Server.h"
#include "platform/Kel/EventLoop.h"

namespace Fuzz {
namespace {

using namespace Kel::NboAttrLog;

/// The tree that every input meets: what the server's other peers would have mounted.
struct Tree {
  Tree() {
    const auto config = Kel::allocate<Agent::GlobalConfigDir>("config");
    root->entryIs(config);
    config->agentGlobalConfigIs("k")->traceIs("kept");
    root->entryIs(Kel::allocate<Agent::Status>("status"));
    root->entryIs(Kel::allocate<Agent::AllocTrack>("track"));
    root->subdirIs("dir");
  }

  const Kel::Ptr<Kel::Dir> systems = Kel::allocate<Kel::Dir>("");
  const Kel::Ptr<Kel::Dir> root = systems->subdirIs("lab");
};

/// Turns of the loop after which a server that has seen the end of the stream must have let go.
constexpr int kTurnsToHangUp = 10000;

/// Reads what the server has sent; true once it has hung up.
bool drain(int socket) {
  char bytes[16 << 10];
  ssize_t count;
  while ((count = ::recv(socket, bytes, sizeof bytes, 0)) > 0) {
  }
  return count == 0 || (count < 0 && errno != EAGAIN);
}

void run(std::string_view input) {
  Tree tree;
  Server server(tree.systems);
  int ends[2];
  check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) == 0,
        "cannot make a socket pair");
  // Small buffers, so that the server also meets a peer that reads slowly.
  const int smallest = 1;
  for (const int end : ends) ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
  const Dravo::FileDescriptor peer(ends[1]);
  server.serve(Dravo::FileDescriptor(ends[0]));

  bool hungUp = false;
  while (!input.empty() && !hungUp) {
    const ssize_t sent = ::send(peer.get(), input.data(), input.size(), MSG_NOSIGNAL);
    if (sent > 0) input.remove_prefix(static_cast<std::size_t>(sent));
    if (sent < 0 && errno != EAGAIN) break;
    Kel::eventLoop().runOnce(0);
    hungUp = drain(peer.get());
  }
  ::shutdown(peer.get(), SHUT_WR);
  for (int turn = 0; !hungUp; ++turn) {
    check(turn < kTurnsToHangUp, "the server holds on to a peer whose stream has ended");
    Kel::eventLoop().runOnce(0);
    hungUp = drain(peer.get());
  }
  while (Kel::eventLoop().runOnce(0)) {
  }
}

constexpr EntityId kSelf = EntityId::kConnection;

/// The ids that the server gives the mounts below, in their order.
constexpr EntityId kConfig{2}, kStatus{4}, kTrack{6}, kDir{8};

std::string opening() {
  Out out;
  out.record({kSelf, kHello}, kMagic, kVersion, "lab", "seed");
  U32 request = 1;
  for (const auto& [path, type] : {std::pair{"config", "Agent::GlobalConfigDir"},
                                   {"status", "Agent::Status"},
                                   {"track", "Agent::AllocTrack"},
                                   {"dir", "Kel::Dir"}}) {
    out.record({kSelf, kMountRequest}, request++, path, type, MountRequest::kWrite);
  }
  return std::string(out.pending());
}

std::vector<std::string> seeds() {
  std::vector<std::string> inputs;
  const auto with = [&](auto records) {
    Out out;
    records(out);
    inputs.push_back(opening() + std::string(out.pending()));
  };
  with([](Out&) {});
  with([](Out& out) {
    out.record({kStatus, 259}, U32{42});
    out.record({kStatus, 262}, U8{1});
    out.record({kStatus, 258}, std::bit_cast<U64>(1.5));
    out.record({kStatus, 265}, "agent.sock");
    out.record({kStatus, 265, kPlain, kMoreFollows}, "agent");
    out.record({kStatus, 265}, ".sock");
  });
  with([](Out& out) {
    out.record({kConfig, 258, kMarker}, AttrTransactionType::kBegin);
    out.record({kConfig, 258, kMember}, "a", EntityId{3});
    out.record({EntityId{3}, 258}, "all/5");
    out.record({EntityId{3}, 261}, U32{2});
    out.record({kConfig, -258}, "k");
    out.record({kConfig, 258, kMarker}, AttrTransactionType::kEnd);
  });
  with([](Out& out) {
    out.record({kSelf, kOrphan}, PayloadSection::kType, "Kel::Dir", PayloadSection::kName, "o",
               PayloadSection::kId, EntityId{3});
    out.record({EntityId{3}, 258, kMember}, "s", EntityId{5}, "Agent::Status");
    out.record({EntityId{5}, 259}, U32{7});
    out.record({kDir, 258, kMember}, "o", EntityId{3}, "Kel::Dir");
    out.record({kSelf, kOrphanRelease}, EntityId{3});
    out.record({kDir, -258}, "o");
  });
  with([](Out& out) {
    U32 request = 10;
    for (const U8 options :
         {U8{MountRequest::kWrite | MountRequest::kCreate}, U8{0}, U8{MountRequest::kWait}}) {
      out.record({kSelf, kMountRequest}, request++, "new/status", "Agent::Status", options);
    }
    out.record({EntityId{10}, 259}, U32{1});
  });
  with([](Out& out) {
    out.record({kDir, kWrapperId}, U16{8}, U16{0}, S32{258}, U32{0}, "w", EntityId{3}, "Kel::Dir");
    out.record({kTrack, 258}, EntityId{0});
  });
  return inputs;
}

}  // namespace

const Target connection{"connection", run, seeds};

}  // namespace Fuzz
