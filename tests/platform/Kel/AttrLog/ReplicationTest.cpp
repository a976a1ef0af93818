// Entities between a server and its clients, with types that the library does not know.

#include <gmock/gmock.h>

#include "entities/AgentAllocTrack.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Kel/AttrLog/ServedTree.h"
#include "platform/Kel/Define.h"
#include "platform/Orvel/Mounter.h"
#include "platform/Redundancy/RedundancyStatus.h"
#include "runtime/Exception.h"
#include "support/Loop.h"

namespace Yard {

// A row gives the attribute's kind, its number, its type and its name in two spellings. The number
// stands in the records that travel, where a raw peer below finds tonnage as 258, so two rows of
// one type must not share one.
#define YARD_BERTH_ATTRS(ATTR)            \
  ATTR(Field, 2, Kel::String, quay, Quay) \
  ATTR(Field, 3, U32, number, Number)

class Berth {
  KEL_VALUE_TYPE(Berth, YARD_BERTH_ATTRS)
  Berth() = default;
  Berth(Kel::String quay, U32 number) : quay_(std::move(quay)), number_(number) {}
  // The quay is left out, so {"a", 1} and {"b", 1} both hash to 1 and equality has to tell them
  // apart.
  U32 hash() const { return number_; }
};

#define YARD_SHIP_ATTRS(ATTR)             \
  ATTR(Value, 258, S16, draught, Draught) \
  ATTR(Queue, 259, double, call, Call)

class Ship : public Kel::Entity, public Kel::HashMapMember {
  KEL_LOGGED_ENTITY(Ship, YARD_SHIP_ATTRS)
};

// The tide starts at 2.5, so a reader that shows 0 must have been told. A Berth appears both as
// the key of cargo and as the value of home, and flagship points to a ship that is held under 262.
#define YARD_PORT_ATTRS(ATTR)                              \
  ATTR(Value, 258, U64, tonnage, Tonnage)                  \
  ATTR(Value, 259, Redundancy::RedundancyMode, mode, Mode) \
  ATTR(Map, 261, Berth, Kel::String, cargo, Cargo)         \
  ATTR(Members, 262, Ship, ship, Ship)                     \
  ATTR(Value, 263, Kel::Ptr<Ship>, flagship, Flagship)     \
  ATTR(Value, 264, float, tide, Tide, 2.5f)                \
  ATTR(Value, 265, Berth, home, Home)

class Port : public Kel::Entity {
  KEL_LOGGED_ENTITY(Port, YARD_PORT_ATTRS)
};

// An owned entity is a kind of attribute that the log cannot carry, and this one row makes the
// whole type unfit for a mount.
#define YARD_DOCK_ATTRS(ATTR) ATTR(Owned, 258, Ship, guest, Guest)

class Dock : public Kel::Entity {
  KEL_LOGGED_ENTITY(Dock, YARD_DOCK_ATTRS)
};

}  // namespace Yard

KEL_DEFINE_TYPE(Yard::Berth);
KEL_DEFINE_TYPE(Yard::Ship);
KEL_DEFINE_TYPE(Yard::Port);
KEL_DEFINE_TYPE(Yard::Dock);

namespace Kel::NboAttrLog {
namespace {

using Replication = ServedTree;

// Tests take this count once their mounts stand and again at the end. An equal number shows that
// deleted entities have left no reference behind.
U64 adapterCount() { return activityManager()->status()->kelElEntityRefCount(); }

// Strips the queue's records down to their values, in the order of the queue, for comparison with
// a plain list.
std::vector<double> callsOf(const Yard::Ship& ship) {
  std::vector<double> calls;
  for (const auto& record : ship.call()) calls.push_back(record.value);
  return calls;
}

// One reader mounts the port before anything is set and follows it change by change. The other
// mounts when the changes are done and gets the state that is left. Both must arrive at the same
// values.
TEST_F(Replication, EveryKindOfAttributeReachesAnEarlyAndALateReader) {
  OrvelClient writer = client(), early = client(), late = client();
  const auto port = writer.mount<Yard::Port>("a/port", "wc");
  early.mount<Yard::Port>("a/port");
  port->tonnageIs(U64{1} << 40);
  port->modeIs(Redundancy::redundancyModeStandby);
  port->tideIs(0);
  port->cargoIs({"o'neil", 1}, "tea");
  port->cargoIs({"north", 2}, "salt");
  port->cargoDel({"north", 2});
  const auto ship = port->shipIs("ann");
  ship->draughtIs(-3);
  port->flagshipIs(ship);
  runPending();
  for (const double call : {1.0, 2.0, 3.0}) ship->callEnq(call);
  // Takes away the 1.0 at the front. The late reader therefore holds two calls although three were
  // made, and a count of what it holds would not tell it where to put the 4.
  ship->callDel(0);
  runPending();
  late.mount<Yard::Port>("a/port");

  for (const OrvelClient* reader : {&early, &late}) {
    const auto copy = reader->manager()->getEntity<Yard::Port>("a/port");
    EXPECT_EQ(copy->tonnage(), U64{1} << 40);
    EXPECT_EQ(copy->mode(), Redundancy::redundancyModeStandby);
    EXPECT_EQ(copy->tide(), 0);
    EXPECT_EQ(copy->cargo().size(), 1u);
    EXPECT_EQ(copy->cargo({"o'neil", 1}), "tea");
    ASSERT_TRUE(copy->ship("ann"));
    EXPECT_EQ(copy->ship("ann")->draught(), -3);
    EXPECT_THAT(callsOf(*copy->ship("ann")), testing::ElementsAre(2, 3));
    // This compares pointers, so the flagship has to resolve to the reader's own ship and not to a
    // second object with the same values.
    EXPECT_EQ(copy->flagship(), copy->ship("ann"));
  }

  // A later writer goes on where the queue ends.
  late.mount<Yard::Port>("a/port", "w")->ship("ann")->callEnq(4);
  runPending();
  EXPECT_THAT(callsOf(*ship), testing::ElementsAre(2, 3, 4));
}

// The mount uses "wc", with which other tests create their entries, yet a refused type must leave
// nothing in the server's tree. The message names the attribute that stands in the way.
TEST_F(Replication, AnAttributeThatCannotTravelFailsTheMount) {
  OrvelClient peer = client();
  EXPECT_FALSE(peer.tryMount({{"dock", "Yard::Dock", "wc"}}));
  EXPECT_EQ(peer.manager()->getMountFailureDebugInfo(),
            "dock (Yard::Dock::guest has no form in the log)");
  EXPECT_FALSE(root_->entry("dock"));
}

// The watcher adds up the sizes at the moment the pointer changes. With 800 types of size 1 and
// then 2 it must see 800 and 1600. A pointer that came ahead of some members would give a smaller
// sum, and a null one gives 0.
TEST_F(Replication, ASnapshotIsWholeWhenThePointerToItArrivesAndGoesWithIt) {
  struct Watcher : Agent::AllocTrack::NotifieeConst {
    void onAllocTrackSnapshot() override {
      const auto snapshot = notifier()->allocTrackSnapshot();
      U64 sum = 0;
      if (snapshot) {
        for (const AllocTrackTypeEnt* type : snapshot->type()) sum += type->size();
      }
      sums.push_back(sum);
    }
    std::vector<U64> sums;
  } watcher;
  OrvelClient writer = client(), reader = client();
  const auto track = writer.mount<Agent::AllocTrack>("track", "wc");
  watcher.notifierIs(reader.mount<Agent::AllocTrack>("track"));
  watcher.isRegisteredNotifieeIs(true);
  // Counted after both mounts, so that what the mounts themselves hold does not enter into the
  // comparison.
  const U64 adapters = adapterCount();

  for (const U64 size : {1, 2}) {
    const auto snapshot = allocate<AllocTrackSnapshotEnt>("snapshot");
    for (U32 i = 0; i < 800; ++i) snapshot->typeIs(valueToString(i))->sizeIs(size);
    track->allocTrackSnapshotIs(snapshot);
    runPending();
  }
  // Clearing the pointer drops the last snapshot. The local reference to each one has already
  // ended with its turn of the loop, so nothing here keeps it alive.
  track->allocTrackSnapshotIs(nullptr);
  runPending();
  EXPECT_THAT(watcher.sums, testing::ElementsAre(800, 1600, 0));
  EXPECT_EQ(adapterCount(), adapters);
}

// The escort sits on the server's own port and changes it while a record from the peer is being
// applied. Those changes must go back to the peer: if they were held to be the peer's own, it
// would lack the tug and keep 99 where the server has 10.
TEST_F(Replication, WhatAHandlerChangesInAnswerToARecordIsNotTakenForItsEcho) {
  struct Escort : Yard::Port::Notifiee {
    void onShip(const Name& name) override {
      if (name == "ann") notifier()->shipIs("tug");
    }
    // Setting the value from its own notification is bounded: 99 becomes 10, and for 10 the
    // minimum is 10 again.
    void onTonnage() override { notifier()->tonnageIs(std::min<U64>(notifier()->tonnage(), 10)); }
  } escort;
  const auto port = add<Yard::Port>("port");
  escort.notifierIs(port);
  escort.isRegisteredNotifieeIs(true);
  OrvelClient peer = client();
  const auto copy = peer.mount<Yard::Port>("port", "w");
  copy->shipIs("ann");
  copy->tonnageIs(99);
  runPending();
  EXPECT_TRUE(copy->ship("tug"));
  EXPECT_EQ(copy->tonnage(), 10u);
}

// Both ships are made before the loop runs, so neither client knows of the other's. Afterwards a
// change goes each way, which shows that both hold the same member and not one of two rivals.
TEST_F(Replication, TwoClientsThatCreateOneMemberAtOnceEndUpSharingIt) {
  add<Yard::Port>("port");
  OrvelClient first = client(), second = client();
  const auto one = first.mount<Yard::Port>("port", "w");
  const auto other = second.mount<Yard::Port>("port", "w");
  one->shipIs("ann");
  other->shipIs("ann");
  runPending();
  one->ship("ann")->draughtIs(5);
  other->ship("ann")->callEnq(1);
  runPending();
  EXPECT_EQ(other->ship("ann")->draught(), 5);
  EXPECT_EQ(one->ship("ann")->call().size(), 1u);
}

// Deletions, replacements and additions go on while the members are still being copied. When all
// is quiet the reader must hold the same members with the same values, whichever side of the
// copy's position a change fell on.
TEST_F(Replication, WhatChangesWhileACopyIsUnderWayReachesTheReader) {
  struct Waiter : Orvel::Mounter {
    using Mounter::Mounter;
    void doMountsComplete(Orvel::MountStatus, const Ptr<Orvel::EntityManager>&) override {
      done = true;
    }
    bool done = false;
  };
  constexpr U32 kMembers = 200;
  const auto dir = add<Agent::GlobalConfigDir>("d");
  for (U32 i = 0; i < kMembers; ++i) {
    // 200 members with 2000 characters each make 400,000 bytes, far more than the small socket
    // buffers take in one go.
    dir->agentGlobalConfigIs(valueToString(i))->traceIs(std::string(2000, 'a'));
  }
  OrvelClient reader = client();
  const auto waiter = allocate<Waiter>("waiter");
  const auto group = reader.manager()->getMountGroup(waiter);
  group->doMount({"d", "Agent::GlobalConfigDir", "r"});
  group->doClose();

  // Each turn changes keys on both sides of the place that the copy has reached.
  U32 turns = 0;
  // Turn 0 deletes "0", makes it anew with the trace "0" and adds "new0". Turn 1 deletes "13",
  // sets the trace of "7" to "1" and adds "new1". As 7 and 13 share no factor with 200, neither
  // sequence repeats a name within 200 turns.
  ASSERT_TRUE(runUntil([&] {
    const U32 turn = turns++;
    dir->agentGlobalConfigDel(valueToString(turn * 13 % kMembers));
    dir->agentGlobalConfigIs(valueToString(turn * 7 % kMembers))->traceIs(valueToString(turn));
    dir->agentGlobalConfigIs(Dravo::concat("new", turn))->gcovClearReqIs(turn);
    return waiter->done;
  }));
  // A copy finished in a turn or two would leave nothing to interleave with, and the checks below
  // would prove little.
  EXPECT_GT(turns, 3u) << "the copy was not interrupted";
  // The last turn also made changes before it reported the end, and these still have to travel.
  runPending();

  const auto copy = reader.manager()->getEntity<Agent::GlobalConfigDir>("d");
  ASSERT_TRUE(copy);
  // The loop below looks up the server's members, so a deleted one that the reader still holds
  // would show only in the size.
  EXPECT_EQ(copy->agentGlobalConfig().size(), dir->agentGlobalConfig().size());
  for (const Agent::GlobalConfig* member : dir->agentGlobalConfig()) {
    const Agent::GlobalConfig* const copied = copy->agentGlobalConfig(member->name());
    ASSERT_TRUE(copied) << member->name();
    EXPECT_EQ(copied->trace(), member->trace());
    EXPECT_EQ(copied->gcovClearReq(), member->gcovClearReq());
  }
}

// In the first turn the peer has read everything, and in the second a text of the greatest size
// has filled the log. The setter must throw in both cases, whether the text is the value, part of
// a key or part of a value type.
TEST_F(Replication, ATextTooLongForARecordIsRefusedByItsSetterWhetherItWouldGoNowOrLater) {
  const auto port = add<Yard::Port>("port");
  RawPeer peer = rawPeer();
  const EntityId id = peer.mount("port", "Yard::Port");
  const std::string tooLong(kMaxTextSize + 1, 'x');

  for (const U32 turn : {1, 2}) {
    SCOPED_TRACE(turn == 1 ? "sent at once" : "deferred");
    // The peer stalls, and the log fills.
    if (turn == 2) port->cargoIs({"fill", 0}, std::string(kMaxTextSize, 'f'));
    EXPECT_THROW(port->cargoIs({"a", turn}, tooLong), RangeException);
    EXPECT_THROW(port->cargoIs({tooLong, turn}, "tea"), RangeException);
    EXPECT_THROW(port->homeIs({tooLong, turn}), RangeException);
    // No entry has this key, since the long keys above carry the number 1 or 2. Deleting it must
    // not throw.
    port->cargoDel({tooLong, 0});
    // A valid change after the refused ones. It must arrive as the last record, which shows that
    // the connection still works and that nothing half written precedes it.
    port->tonnageIs(turn);
    const std::vector<Received> records = peer.readAll();
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(records.back().is(id, 258));
    EXPECT_EQ(records.back().in().next<U64>(), turn);
  }

  // What has been refused stays here, and a copy passes it over. So does one of what no peer has
  // been there to refuse.
  const auto status = add<Agent::Status>("status");
  // Nobody has mounted the status yet, so this setter does not throw although the text is too
  // long.
  status->agentSockNameIs(std::string(kMaxStringSize + 1, 's'));
  testing::internal::CaptureStderr();
  RawPeer late = rawPeer();
  late.mount("port", "Yard::Port");
  EXPECT_FALSE(late.hungUpOn());
  // The setters threw but kept the entries: "a" and the long key with 1 and with 2, and "fill".
  EXPECT_EQ(port->cargo().size(), 5u);
  OrvelClient reader = client();
  EXPECT_EQ(reader.mount<Agent::Status>("status")->agentSockName(), "");
  EXPECT_EQ(reader.lost(), "");
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_THAT(lines,
              testing::HasSubstr("not sending an entry of cargo of /lab/port: it is too long"));
  EXPECT_THAT(lines, testing::HasSubstr("not sending home of /lab/port"));
  EXPECT_THAT(lines, testing::HasSubstr("not sending agentSockName of /lab/status"));
  // A reader has the status mounted by now, so the setter refuses. The text is one character
  // longer than the one held, which makes it a real change.
  EXPECT_THROW(status->agentSockNameIs(std::string(kMaxStringSize + 2, 's')), RangeException);
}

// Mounting a directory gives access to everything below it without further mounts, in both
// directions. An entry of a type that cannot travel is simply absent from the clients' view.
TEST_F(Replication, ADirectoryCarriesItsTreeBothWaysAndHidesWhatCannotTravel) {
  const auto hidden = add<Orvel::EntityManager>("hidden");
  OrvelClient writer = client(), reader = client();
  const auto top = writer.mount<Dir>("", "w");
  const auto view = reader.mount<Dir>("/");
  const U64 adapters = adapterCount();
  EXPECT_EQ(top->entry().size(), 0u);

  top->subdirIs("a")->subdirIs("b")->entryIs("x", "Agent::Status");
  writer.manager()->getEntity<Agent::Status>("a/b/x")->pidIs(4);
  runPending();
  ASSERT_TRUE(reader.manager()->getEntity<Agent::Status>("a/b/x"));
  EXPECT_EQ(reader.manager()->getEntity<Agent::Status>("a/b/x")->pid(), 4u);
  // The mount without "w" makes the whole tree read-only, down to entities that were created after
  // it.
  EXPECT_THROW(reader.manager()->getEntity<Agent::Status>("a/b/x")->pidIs(5), ReadOnlyException);

  // Puts a port in the place of the subdirectory, so b and x must go along with the old entry.
  top->entryIs("a", "Yard::Port");
  runPending();
  EXPECT_TRUE(view->entityRef<Yard::Port>("a"));
  top->entryDelAll();
  runPending();
  EXPECT_EQ(view->entry().size(), 0u);
  // The writer deleted all that it could see. The server's hidden entry was not among that and has
  // to survive.
  EXPECT_EQ(root_->entityRef("hidden"), hidden);
  EXPECT_EQ(adapterCount(), adapters);
}

}  // namespace
}  // namespace Kel::NboAttrLog
