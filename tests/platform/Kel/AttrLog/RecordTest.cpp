// The records on the wire: what the adapters write, in which order, and what they make of a peer's.

#include <algorithm>
#include <map>

#include <gmock/gmock.h>

#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/AttrLog/CollectionAdapter.h"
#include "platform/Kel/AttrLog/ServedTree.h"

namespace Kel::NboAttrLog {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Records = ServedTree;

constexpr char kConfigDir[] = "Agent::GlobalConfigDir";

std::string hex(std::string_view bytes) { return Dravo::dumpHex(bytes.data(), bytes.size()); }

// Sorted, so that the tests do not depend on the order of iteration.
std::vector<std::string> keysOf(const Agent::GlobalConfigDir& dir) {
  std::vector<std::string> keys;
  for (const Agent::GlobalConfig* member : dir.agentGlobalConfig())
    keys.emplace_back(member->name());
  std::sort(keys.begin(), keys.end());
  return keys;
}

// A line holds the entity id, the attribute, the qualifier after the slash and the payload in hex.
// Numbers travel with the highest byte first, and a string follows its length in four bytes.
TEST_F(Records, AMountAndAChangeByteByByte) {
  const auto response = add<Agent::PingResponse>("p");
  response->pidIs(0x0102);
  RawPeer peer = rawPeer();
  peer.requestMount("p", "Agent::PingResponse", MountRequest::kWrite);
  EXPECT_THAT(
      peer.readLines(),
      ElementsAre("1 136/0 00 00 00 00 13 " + hex("Agent::PingResponse") +
                      " 02 00 00 00 01 70 03 00 00 00 00 00 00 00 02",
                  "1 5/0 00 00 00 07 00 00 00 00 00 00 00 02", "1 -136/0 00 00 00 00 00 00 00 02",
                  "2 258/0 00 00 00 00 00 00 00 00", "2 259/0 00 00 01 02", "1 6/0 00 00 00 07"));

  const U64 flowOuts = activityManager()->status()->totalFlowOutCount();
  const std::size_t start = peer.bytesReceived().size();
  response->pingResponseIs(1.5);
  peer.readAll();
  // The length 1b is 27 and counts what follows it: 8 bytes of entity id, 4 of attribute (0102 is
  // 258), 6 zero bytes, the 8 bytes of the double 1.5, which begin with 3f f8, and one closing
  // byte.
  EXPECT_EQ(hex(peer.bytesReceived().substr(start)),
            "00 00 00 1b 00 00 00 00 00 00 00 02 00 00 01 02 00 00 00 00 00 "
            "00 3f f8 00 00 00 00 00 00 02");
  EXPECT_EQ(activityManager()->status()->totalFlowOutCount(), flowOuts);

  peer.send({EntityId{2}, 259}, U32{9});
  EXPECT_EQ(response->pid(), 9u);
  // The peer's own change is stored but not sent back to it.
  EXPECT_THAT(peer.readLines(), IsEmpty());
}

TEST_F(Records, ACollectionIsCopiedBetweenMarkersAndThenChangesKeyByKey) {
  const auto rounds = add<Agent::SyncStatusRoot>("s");
  rounds->statusIs("a")->syncResponseRoundIs(5);
  RawPeer peer = rawPeer();
  peer.requestMount("s", "Agent::SyncStatusRoot", 0);
  std::vector<std::string> lines = peer.readLines();
  // Drops the records of the connection itself, entity 1, and leaves those of the collection and
  // its members.
  std::erase_if(lines, [](const std::string& line) { return line[0] == '1'; });
  // The member is announced between the markers 00 and 02 with its name and its id 4. Its own
  // attributes follow only after the end marker.
  EXPECT_THAT(lines, ElementsAre("2 258/153 00", "2 258/151 00 00 00 01 61 00 00 00 00 00 00 00 04",
                                 "2 258/153 02", "4 258/152 00 00 00 05"));

  // The Ptr keeps the removed member alive. Its later change to 6 must not be sent, since the peer
  // no longer knows the entity, and the new member gets id 6 rather than the freed 4.
  const Ptr<Agent::SyncStatus> removed = rounds->statusDel("a");
  removed->syncResponseRoundIs(6);
  rounds->statusIs("b");
  EXPECT_THAT(peer.readLines(), ElementsAre("2 -258/0 00 00 00 01 61",
                                            "2 258/151 00 00 00 01 62 00 00 00 00 00 00 00 06",
                                            "6 258/152 00 00 00 00"));
}

TEST_F(Records, AnInboundCopyDeletesWhatItDoesNotConfirmAndNothingIsEchoed) {
  const auto dir = add<Agent::GlobalConfigDir>("d");
  const auto kept = dir->agentGlobalConfigIs("kept");
  RawPeer peer = rawPeer();
  const EntityId id = peer.mount("d", kConfigDir);
  dir->agentGlobalConfigIs("stale");
  // Takes in the news of the member just made, so that the check for silence at the end sees only
  // echoes.
  peer.readAll();

  // Between the markers the peer names what it has: kept under the id 4 it was given, and new
  // under an id of its own. The member stale is not named, so the end marker deletes it.
  peer.send({id, 258, kMarker}, AttrTransactionType::kBegin);
  peer.send({id, 258, kMember}, "kept", EntityId{4});
  peer.send({id, 258, kMember}, "new", EntityId{3});
  peer.send({EntityId{3}, 258}, "Agent/*");
  peer.send({id, 258, kMarker}, AttrTransactionType::kEnd);
  // Deleting a key that is not there has no effect and is no fault.
  peer.send({id, -258}, "absent");
  EXPECT_THAT(keysOf(*dir), ElementsAre("kept", "new"));
  // A confirmed member remains the same object, so pointers to it stay good.
  EXPECT_EQ(dir->agentGlobalConfig("kept"), kept.get());
  EXPECT_EQ(dir->agentGlobalConfig("new")->trace(), "Agent/*");

  // A record that was on its way when its member went is no fault.
  peer.send({EntityId{6}, 258}, "late");
  EXPECT_THAT(peer.readLines(), IsEmpty());
}

TEST_F(Records, AMemberWhoseNameIsInUseIsMadeAnewUnderTheIdOfItsRecord) {
  const auto dir = add<Agent::GlobalConfigDir>("d");
  RawPeer peer = rawPeer();
  const EntityId id = peer.mount("d", kConfigDir);
  peer.send({id, 258, kMember}, "k", EntityId{3});
  peer.send({EntityId{3}, 258}, "old");
  // Id 3 still holds the key, and the new id wins: the member is made afresh, so the trace set
  // through id 3 is gone and only what came through id 5 is left.
  peer.send({id, 258, kMember}, "k", EntityId{5});
  peer.send({EntityId{5}, 259}, "file");
  EXPECT_EQ(dir->agentGlobalConfig("k")->trace(), "");
  EXPECT_EQ(dir->agentGlobalConfig("k")->tracefile(), "file");
  EXPECT_THAT(peer.readLines(), IsEmpty());
}

TEST_F(Records, WrappedCollectionRecordsAreApplied) {
  const auto dir = add<Agent::GlobalConfigDir>("d");
  RawPeer peer = rawPeer();
  const EntityId id = peer.mount("d", kConfigDir);
  // Stands between the fields, so a reader that ignored the offsets would take it for a key or an
  // id.
  const U32 filler = 0xeeeeeeee;
  // The key lies 16 bytes behind the two U16, past two attribute numbers and two fillers. In the
  // next record it is 8 bytes.
  peer.send({id, 144}, U16{16}, U16{0}, S32{130}, S32{258}, filler, filler, "a", EntityId{3});
  // The entity id lies 21 bytes into the payload: 2 + 2 for the offsets, 4 for the attribute, 4
  // for filler, 5 for the key with its length and 4 for filler.
  peer.send({id, 144}, U16{8}, U16{21}, S32{258}, filler, "b", filler, EntityId{5});
  peer.send({EntityId{5}, 261}, U32{4});
  peer.send({id, -144}, U16{8}, U16{0}, S32{-258}, "a");
  ASSERT_THAT(keysOf(*dir), ElementsAre("b"));
  // Only if the id was read from the right place does the record sent to entity 5 reach this
  // member.
  EXPECT_EQ(dir->agentGlobalConfig("b")->flushGcovData(), 4u);
}

TEST_F(Records, AStringIsStoredOnlyWhenWholeAndAnAbortDropsItsParts) {
  const auto status = add<Agent::Status>("s");
  RawPeer peer = rawPeer();
  const EntityId id = peer.mount("s", "Agent::Status");
  peer.send({id, 265, kPlain, kMoreFollows}, "dropped");
  peer.send({id, 265, kMarker}, AttrTransactionType::kAbort);
  peer.send({id, 265, kPlain, kMoreFollows}, "one ");
  // A begin marker between two parts leaves the earlier part in place, unlike the abort above.
  peer.send({id, 265, kMarker}, AttrTransactionType::kBegin);
  EXPECT_EQ(status->agentSockName(), "");
  // Without kMoreFollows this is the last part, and only now is the joined string stored.
  peer.send({id, 265}, "two");
  EXPECT_EQ(status->agentSockName(), "one two");
}

TEST_F(Records, WhatWaitsForAStalledPeerMergesAndIsBounded) {
  const auto dir = add<Agent::GlobalConfigDir>("d");
  const auto member = dir->agentGlobalConfigIs("m");
  RawPeer peer = rawPeer();
  peer.mount("d", kConfigDir);
  // Far more than the high-water mark, so the output stalls and the changes below have to wait on
  // the serving side.
  member->traceIs(std::string(10 * Out::kHighWater, 'x'));
  peer.readSome();

  constexpr U32 kChanges = 5000;
  for (U32 i = 1; i <= kChanges; ++i) {
    member->gcovClearReqIs(i);
    // Each of these keys comes and goes while the peer is stalled, so the peer never hears of the
    // member itself.
    dir->agentGlobalConfigIs(valueToString(i));
    dir->agentGlobalConfigDel(valueToString(i));
  }
  std::map<S32, std::size_t> counts;
  for (const Received& record : peer.readAll()) {
    ++counts[record.context.attrId];
    if (record.context.attrId != 262) continue;
    EXPECT_EQ(record.in().next<U32>(), kChanges);
  }
  // 5000 changes of one attribute have merged into a single record with the last value.
  EXPECT_EQ(counts[262], 1u);
  // Deletions are still sent for such fleeting keys, but only up to a fixed number, so a stalled
  // peer cannot make the list grow without end.
  EXPECT_EQ(counts[-258], CollectionAdapter::kMaxFleetingKeys);
}

TEST_F(Records, ASyncRoundLeavesAfterEveryEarlierChangeThoughTheChangesNeverStop) {
  const auto dir = add<Agent::GlobalConfigDir>("d");
  const auto sync = add<Agent::SyncConfig>("s");
  const auto status = add<Agent::Status>("t");
  RawPeer peer = rawPeer();
  peer.mount("d", kConfigDir);
  const EntityId syncId = peer.mount("s", "Agent::SyncConfig");
  const EntityId statusId = peer.mount("t", "Agent::Status");

  // The first round is queued ahead of the members. The pid changes behind the back of a pass.
  status->agentSockNameIs(std::string(4 * Out::kHighWater, 'x'));
  peer.readSome();
  sync->syncRequestRoundInc();
  // A value that marks the changes made before the second round, so that they can be told from
  // later ones.
  constexpr U32 kEarlier = 0xabcd;
  constexpr std::size_t kMembers = 100;
  for (U32 i = 0; i < kMembers; ++i) {
    const auto member = dir->agentGlobalConfigIs(valueToString(i));
    member->traceIs(std::string(2000, 't'));
    member->gcovClearReqIs(kEarlier);
  }
  status->pidIs(kEarlier);
  sync->syncRequestRoundInc();

  std::size_t earlierChanges = 0;
  for (U32 turn = 0; turn < 5000; ++turn) {
    // New changes are made before each read, so the queue is never given a chance to run empty.
    status->agentSockNameIs(std::string(Out::kHighWater, 'a') + std::to_string(turn));
    dir->agentGlobalConfigIs(Dravo::concat("later", turn))->traceIs(std::string(8000, 'l'));
    for (const Received& record : peer.readSome()) {
      if (record.is(statusId, 259) || record.context.attrId == 262) {
        // Adds 1 for a record with the marked value and 0 for the others.
        earlierChanges += record.in().next<U32>() == kEarlier;
      } else if (record.is(syncId, 258) && record.context.qualifier == kSyncRound) {
        EXPECT_EQ(record.in().next<U32>(), 2u);
        // The two rounds have merged into one record with 2, which left its early place in the
        // queue: all 100 members and the pid come before it.
        EXPECT_EQ(earlierChanges, kMembers + 1);
        return;
      }
    }
  }
  FAIL() << "the round has starved";
}

TEST_F(Records, AMountCompletesBehindTheStateOfItsEntityThoughARoundRestartsIt) {
  const auto status = add<Agent::Status>("t");
  const auto sync = add<Agent::SyncConfig>("s");
  sync->syncRequestRoundIs(5);
  RawPeer peer = rawPeer();
  peer.mount("t", "Agent::Status");

  // With the peer stalled, the new mount's state waits, and the round moves it to the tail.
  status->agentSockNameIs(std::string(4 * Out::kHighWater, 'x'));
  peer.requestMount("s", "Agent::SyncConfig", 0);
  // Raises the round from 5 to 6 while the state of the new mount still waits.
  sync->syncRequestRoundInc();
  std::vector<std::string> order;
  for (const Received& record : peer.readAll()) {
    if (record.context.qualifier == kSyncRound)
      order.push_back(std::to_string(record.in().next<U32>()));
    if (record.is(EntityId::kConnection, kMountComplete)) order.emplace_back("complete");
  }
  // The value is sent once, as 6, and the completion must not overtake it, or the peer would take
  // the mount for complete without its state.
  EXPECT_THAT(order, ElementsAre("6", "complete"));
}

}  // namespace
}  // namespace Kel::NboAttrLog
