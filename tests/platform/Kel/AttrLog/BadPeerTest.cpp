/*
 * Sends a served tree bytes and records that break the protocol, and checks that the sender is
 * refused with a reason and hung up on while the data and the other peers stay as they were. Each
 * Offence pairs a breach with a part of the refusal it must earn, and the first test commits each
 * one on a new connection with the same mounts. Further tests cover the opening of a connection, a
 * frame that is cut off and a handler that throws. The ids used by the offences hold only for the
 * order of mounts in the first test.
 */
#include <functional>

#include <gmock/gmock.h>

#include "entities/AgentAllocTrack.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/AttrLog/ServedTree.h"
#include "support/Loop.h"

namespace Kel::NboAttrLog {
namespace {

using namespace std::literals;
using BadPeer = ServedTree;

constexpr EntityId kSelf = EntityId::kConnection;

// In the order of mounting. Those of the first row are read-only.
constexpr EntityId kLocked{2}, kLockedMember{4};
// The served side numbers its entities 2, 4, 6 and so on. The one member of locked takes 4, which
// is why open gets 6, and a further member there would shift all the ids after it.
constexpr EntityId kOpen{6}, kStatus{8}, kTrack{10}, kDir{12};

// Reads until the connection ends and expects the refusal to be the very last record. The text for
// a missing one matches no expected reason, so the test then fails with it in the message.
std::string refusalOf(RawPeer& peer) {
  const std::vector<Received> records = peer.readAll();
  EXPECT_TRUE(peer.hungUpOn());
  if (records.empty() || !records.back().is(kSelf, kRefusal)) return "(none)";
  return std::string(records.back().in().nextString());
}

void sendOrphan(RawPeer& peer, std::string_view type, EntityId id) {
  peer.send({kSelf, kOrphan}, PayloadSection::kType, type, PayloadSection::kName, "o",
            PayloadSection::kId, id);
}

struct Offence {
  const char* reason;
  std::function<void(RawPeer&)> commit;
};

// Lengths with zero bytes are written with the sv or s suffix, because a plain literal would end
// at its first zero. The token case announces octal 23, which is 19, and then brings exactly 19
// bytes, so its length is right and only the content is wrong.
const Offence kOffences[] = {
    {"bad frame length 4294967295", [](RawPeer& p) { p.sendBytes("\xff\xff\xff\xff"); }},
    {"bad frame length 0", [](RawPeer& p) { p.sendBytes("\0\0\0\0"sv); }},
    {"bad transaction token", [](RawPeer& p) { p.sendBytes("\0\0\0\23"s + std::string(19, 7)); }},
    {"runs past",
     [](RawPeer& p) {
       // The attribute is read as a U32, but only two of the four bytes are there.
       p.send({kStatus, 259}, U16{1});
     }},
    {"runs past",
     [](RawPeer& p) {
       // Announces a string of 100 bytes and brings one.
       p.send({kStatus, 265}, U32{100}, U8{1});
     }},
    {"surplus bytes",
     [](RawPeer& p) {
       // In network byte order the first four bytes are a valid U32 of 1 and four more are left
       // over. The pid must not be stored from the good half.
       p.send({kStatus, 259}, U64{1} << 32);
     }},
    {"bad bool",
     [](RawPeer& p) {
       p.send({kStatus, 262}, U8{2});
     }},
    {"no attribute 130",
     [](RawPeer& p) {
       p.send({kStatus, 130}, "name");
     }},
    {"no attribute -259",
     [](RawPeer& p) {
       // A negative number deletes a key from a collection, and 259 is a plain attribute without
       // keys.
       p.send({kStatus, -259}, U32{1});
     }},
    {"no attribute -2147483648",
     [](RawPeer& p) {
       // The smallest S32 has no positive counterpart, so simply negating it to find the attribute
       // would overflow.
       p.send({kStatus, INT32_MIN});
     }},
    {"bad entity id 0",
     [](RawPeer& p) {
       p.send({EntityId::kNone, 258});
     }},
    {"bad entity id 100",
     [](RawPeer& p) {
       p.send({kOpen, 258, kMember}, "k", EntityId{100});
     }},
    {"is in use",
     [](RawPeer& p) {
       p.send({kOpen, 258, kMember}, "k", kLockedMember);
     }},
    {"unexpected control record 1", [](RawPeer& p) { p.hello(); }},
    {"oversized string",
     [](RawPeer& p) {
       // Each part is acceptable by itself. The loop goes on until the sum has passed
       // kMaxStringSize, as the limit holds for the string as a whole.
       const std::string part(kMaxTextSize, 'x');
       for (std::size_t sent = 0; sent <= kMaxStringSize; sent += part.size()) {
         p.send({kStatus, 265, kPlain, kMoreFollows}, part);
       }
     }},

    {"read-only mount",
     [](RawPeer& p) {
       p.send({kLockedMember, 258}, "x");
     }},
    {"read-only mount",
     [](RawPeer& p) {
       p.send({kLocked, -258}, "k");
     }},
    {"read-only mount",
     [](RawPeer& p) {
       // A begin marker opens a copy whose end deletes the members it did not confirm, so even the
       // marker counts as a write.
       p.send({kLocked, 258, kMarker}, U8{0});
     }},
    {"cannot become the entry",
     [](RawPeer& p) {
       p.send({kDir, 258, kMember}, "locked", kLocked, "Agent::GlobalConfigDir");
     }},
    {"cannot become the entry",
     [](RawPeer& p) {
       // A directory that became its own entry would close a cycle.
       p.send({kDir, 258, kMember}, "dir", kDir, "");
     }},

    {"runs past",
     [](RawPeer& p) {
       p.send({kOpen, 144}, U16{500}, U16{0}, S32{258}, U32{0});
     }},
    {"runs past",
     [](RawPeer& p) {
       // Here the first number is in order and the second points past the end, so both have to be
       // checked.
       p.send({kOpen, 144}, U16{8}, U16{500}, S32{258}, U32{0}, "k", U64{3});
     }},
    {"no attribute 144",
     [](RawPeer& p) {
       p.send({kOpen, 144}, U16{8}, U16{0}, S32{130});
     }},

    {"unknown type No::Such", [](RawPeer& p) { sendOrphan(p, "No::Such", EntityId{3}); }},
    {"not an attribute-logged", [](RawPeer& p) { sendOrphan(p, "Kel::LogManager", EntityId{3}); }},
    {"not an attribute-logged",
     [](RawPeer& p) {
       p.send({kDir, 258, kMember}, "k", EntityId{3}, "Orvel::EntityManager");
     }},
    {"is in use", [](RawPeer& p) { sendOrphan(p, "Agent::Status", kStatus); }},
    {"not a Agent::Status",
     [](RawPeer& p) {
       p.send({kTrack, 258}, kStatus);
     }},
    {"nest too deeply",
     [](RawPeer& p) {
       p.send({kDir, 258, kMember}, "deep", U64{3}, "Kel::Dir");
       // Builds a chain of 100 directories below dir, with ids 3 to 201, each sent as the entry of
       // the one before it.
       for (U64 id = 3; id < 200; id += 2) p.send({EntityId{id}, 258}, "d", id + 2, "Kel::Dir");
     }},
    {"nest too deeply",
     [](RawPeer& p) {
       // Each orphan adopts the one before it, so no directory is deep when it receives an entry.
       sendOrphan(p, "Kel::Dir", EntityId{3});
       // A check of the receiving directory's own depth would never trip here, so the height of
       // what is adopted has to count too.
       for (U64 id = 5; id < 300; id += 2) {
         sendOrphan(p, "Kel::Dir", EntityId{id});
         p.send({EntityId{id}, 258, kMember}, "o", id - 2, "Kel::Dir");
       }
     }},
};

TEST_F(BadPeer, LosesItsConnectionAndHarmsNeitherTheDataNorTheOtherPeers) {
  const auto locked = add<Agent::GlobalConfigDir>("locked");
  // This member is what takes the id kLockedMember. Its trace must read the same after each
  // offence.
  locked->agentGlobalConfigIs("k")->traceIs("kept");
  const auto open = add<Agent::GlobalConfigDir>("open");
  const auto status = add<Agent::Status>("status");
  const auto track = add<Agent::AllocTrack>("track");
  const auto dir = add<Dir>("dir");
  OrvelClient bystander = client();
  const auto watched = bystander.mount<Agent::Status>("status");

  for (const Offence& offence : kOffences) {
    SCOPED_TRACE(Dravo::concat("offence ", &offence - kOffences));
    RawPeer peer = rawPeer();
    // Mode 0 makes this mount read-only. The ids of the first and the last mount are asserted,
    // which pins those in between.
    ASSERT_EQ(peer.mount("locked", "Agent::GlobalConfigDir", 0), kLocked);
    peer.mount("open", "Agent::GlobalConfigDir");
    peer.mount("status", "Agent::Status");
    peer.mount("track", "Agent::AllocTrack");
    ASSERT_EQ(peer.mount("dir", "Kel::Dir"), kDir);
    offence.commit(peer);
    EXPECT_THAT(refusalOf(peer), testing::HasSubstr(offence.reason));

    // Records ahead of the offending one may have taken effect, as in the first nesting case,
    // which leaves this entry behind. It is removed so that the next check can ask for empty
    // directories.
    dir->entryDel("deep");
    EXPECT_EQ(dir->entry().size() + open->agentGlobalConfig().size(), 0u);
    EXPECT_EQ(locked->agentGlobalConfig("k")->trace(), "kept");
    EXPECT_FALSE(status->pid() || status->ready() || track->allocTrackSnapshot());
    // A fresh change for each offence shows that the bystander is still connected and served.
    status->startCountInc();
    runPending();
    EXPECT_EQ(watched->startCount(), status->startCount());
  }
}

TEST_F(BadPeer, MustFirstNameTheProtocolAndASystem) {
  // The line break in the last system name comes back as a question mark, so a peer's text cannot
  // break the line of the refusal.
  const Offence openings[] = {
      {"unexpected control record 3", [](RawPeer& p) { p.requestMount("", "Kel::Dir", 0); }},
      {"another protocol",
       [](RawPeer& p) {
         p.send({kSelf, kHello}, kMagic, kVersion + 1);
       }},
      {"no system named \"a?b\"", [](RawPeer& p) { p.hello("a\nb"); }},
      {"before the hello", [](RawPeer& p) { sendOrphan(p, "Agent::Status", EntityId{3}); }},
      {"before the hello",
       [](RawPeer& p) {
         p.send({EntityId{3}, 259}, U32{1});
       }},
  };
  for (const Offence& opening : openings) {
    // Uses a bare connection, because a rawPeer has said its hello already.
    RawPeer peer(connect());
    opening.commit(peer);
    EXPECT_THAT(refusalOf(peer), testing::HasSubstr(opening.reason));
  }
}

TEST_F(BadPeer, AFrameTakesEffectOnlyWhenItIsWhole) {
  const auto status = add<Agent::Status>("status");
  RawPeer peer = rawPeer();
  const EntityId id = peer.mount("status", "Agent::Status");
  Out out;
  out.record({id, 259}, U32{1});
  out.record({id, 259}, U32{2});

  testing::internal::CaptureStderr();
  // Sends byte by byte and holds back the very last byte, so the first frame is whole and the
  // second is not.
  for (std::size_t i = 0; i + 1 < out.pending().size(); ++i)
    peer.sendBytes(out.pending().substr(i, 1));
  // Ends only the sending side, so the peer can still read up to the hang-up.
  peer.stopSending();
  peer.readAll();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("raw: the last frame was cut off"));
  EXPECT_TRUE(peer.hungUpOn());
  EXPECT_EQ(status->pid(), 1u);
}

TEST_F(BadPeer, FramesReadBehindOneWhoseHandlerThrowsDoNotWaitForMoreBytes) {
  struct Refuser : Agent::Status::Notifiee {
    void onPid() override {
      // Throws for pid 1 only, so the pid 3 sent at the end gets through.
      if (notifier()->pid() == 1) throw std::runtime_error("refused by a handler");
    }
  } refuser;
  const auto status = add<Agent::Status>("status");
  refuser.notifierIs(status);
  refuser.isRegisteredNotifieeIs(true);
  RawPeer peer = rawPeer();
  const EntityId id = peer.mount("status", "Agent::Status");
  Out out;
  out.record({id, 259}, U32{1});
  out.record({id, 260}, U32{2});
  out.record({id, 262}, true);

  // All three frames go out together, so the last two may have been read already when the first
  // one's handler throws. No further bytes would come to wake the connection, so it has to see to
  // them by itself on the next turns.
  EXPECT_THROW(peer.sendBytes(out.pending()), std::runtime_error);
  runPending();
  EXPECT_EQ(status->startCount(), 2u);
  EXPECT_TRUE(status->ready());
  // The handler's exception is no fault of the peer, which keeps its connection.
  peer.send({id, 259}, U32{3});
  EXPECT_EQ(status->pid(), 3u);
}

}  // namespace
}  // namespace Kel::NboAttrLog
