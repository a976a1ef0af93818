/*
 * Holds the agent entities to what other processes see of them: type names, attribute ids, value
 * types and flags, and the notifications their setters send. One table, kTypes, serves two tests.
 * The first compares it with what each type reports about itself, and the second creates an entity
 * of each type by name and sets the listed attributes through the generic interface while a
 * watcher collects ids. The remaining tests cover a setter with a rule of its own and the
 * allocation counts in snapshots.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "base/Text.h"
#include "entities/AgentAllocTrack.h"
#include "entities/AgentConfig.h"
#include "entities/AgentStatus.h"
#include "platform/Kel/Reflection.h"

namespace Agent {
namespace {

using Kel::GenericIf;
using Kel::wrap;
using testing::ElementsAre;

// Keeps the ids of changed attributes in the order of the calls. Both overloads record alike, so a
// test need not care whether a change came with a further value, and a repeated id shows a
// repeated notification.
struct Changes : GenericIf::NotifieeConst {
  explicit Changes(const Kel::Ptr<const Kel::PtrInterface>& entity) {
    notifierIs(entity);
    isRegisteredNotifieeIs(true);
  }

  void onRawAttribute(Kel::AttributeId id) override { ids.push_back(id); }
  void onRawAttribute(Kel::AttributeId id, const GenericIf&) override { ids.push_back(id); }

  std::vector<Kel::AttributeId> ids;
};

// Gives the form that kTypes is written in, such as "258 pingRequest double b80003ff": id, name,
// value type and flags in hexadecimal.
std::string describe(const Kel::KelAttr& attr) {
  return Dravo::concat(attr.id, " ", attr.name, " ", attr.valueType->name, " ",
                       Dravo::Hex(attr.flags));
}

/// Something for the attribute's setter that is not its default.
Kel::Ptr<GenericIf> sampleFor(const Kel::KelAttr& attr) {
  // A collection is given the key of a member, which the test then looks for with an iterator
  // instead of get().
  if (attr.isCollection()) return wrap(Kel::Name("member"));
  if (attr.isCounted()) return wrap(Kel::AllocTrackRoot::snapshotEnt(1));
  if (attr.valueType->primitive == Kel::Primitive::Bool) return wrap(true);
  // The text form of a string carries its own quotes, while "7" can be read as either of the
  // number types in the table, U32 and double.
  return attr.valueType->fromStrRep(attr.valueType->primitive == Kel::Primitive::String ? "'a'"
                                                                                        : "7");
}

// Peers address attributes by these ids, so the table is a contract and not a copy of the lists.
const struct {
  const char* name;
  // One describe() line for each attribute the type adds, in the order in which the type lists
  // them. The attributes common to the types are put in front by the test.
  std::vector<std::string> attrs;
} kTypes[] = {
    {"Agent::GlobalConfig",
     {"258 trace Kel::String b80003ff", "259 tracefile Kel::String b80003ff",
      "260 environment Kel::String b80003ff", "261 flushGcovData U32 b80003ff",
      "262 gcovClearReq U32 b80003ff"}},
    {"Agent::GlobalConfigDir", {"258 agentGlobalConfig Agent::GlobalConfig b9210300"}},
    {"Agent::Config",
     {"258 warmupReportRequest double b80003ff", "259 allocTrackRequest U32 b80003ff"}},
    {"Agent::PingRequest", {"258 pingRequest double b80003ff"}},
    {"Agent::SyncConfig", {"258 syncRequestRound U32 b80003ff"}},
    {"Agent::Status",
     {"258 warmupReport double b80003ff", "259 pid U32 b80003ff", "260 startCount U32 b80003ff",
      "261 startTime double b80003ff", "262 ready bool b80003ff",
      "263 gcovDataFlushed U32 b80003ff", "264 gcovClearComplete U32 b80003ff",
      "265 agentSockName Kel::String b80003ff"}},
    {"Agent::PingResponse", {"258 pingResponse double b80003ff", "259 pid U32 b80003ff"}},
    {"Agent::SyncStatus", {"258 syncResponseRound U32 b80003ff"}},
    {"Agent::SyncStatusRoot", {"258 status Agent::SyncStatus b9210300"}},
    {"Agent::AllocTrack", {"258 allocTrackSnapshot Kel::AllocTrackSnapshotEnt b82003ff"}},
};

TEST(AgentEntities, HaveTheirIdsAndWords) {
  for (const auto& expected : kTypes) {
    SCOPED_TRACE(expected.name);
    const Kel::KelType& type = Kel::knownType(expected.name);
    EXPECT_EQ(type.kindWord, 0x0282ffffu);
    // Compares addresses: an entity made through the type must point back to the very object that
    // was found by name.
    EXPECT_EQ(type.newEntityForAttrLog("a")->fwkType(), &type);
    // Works in both directions: GlobalConfig must lack this function, and each other type in the
    // table must have it.
    EXPECT_EQ(type.newEntityForDir == nullptr, &type == &GlobalConfig::_kelType);

    // The order counts as well as the content, since the vectors are compared element by element;
    // 141 comes before 138 here.
    std::vector<std::string> wanted = {
        "130 name Kel::Name 180002ff", "141 fullName Kel::Name 100000ff",
        "138 parent Kel::Entity 382002ff", "139 parentAttrName Kel::String 100000ff",
        "143 entity Kel::Entity 102100ff"};
    wanted.insert(wanted.end(), expected.attrs.begin(), expected.attrs.end());
    std::vector<std::string> found;
    for (const Kel::KelAttr* attr : type.attributes()) found.push_back(describe(*attr));
    EXPECT_EQ(found, wanted);
  }
}

TEST(AgentEntities, AreCreatedChangedAndWatchedByName) {
  for (const auto& type : kTypes) {
    const auto entity = GenericIf::create(type.name, {wrap(Kel::Name("a"))});
    for (const Kel::KelAttr& attr : entity->type().attrs) {
      SCOPED_TRACE(Dravo::concat(type.name, "::", attr.name));
      // Made anew for each attribute, so ids from the attributes set earlier on the same entity
      // are not in its list.
      Changes changes(entity->object());
      const auto sample = sampleFor(attr);
      entity->set(attr.name, {sample});
      // Sets the same value again, which must not notify: two calls have to leave a single id.
      entity->set(attr.name, {sample});
      EXPECT_THAT(changes.ids, ElementsAre(attr.id));
      EXPECT_TRUE(attr.isCollection() ? GenericIf::Iterator(entity, attr).key()->equals(*sample)
                                      : entity->get(attr.name)->equals(*sample));
    }
  }
}

TEST(AgentEntities, TheWarmupRequestOnlyGrowsButForNaN) {
  const auto config = configFactory("a");
  Changes changes(config);
  // `notified` is the total so far and not the count of one step. After 7, a request of 5 keeps 7
  // and the total stays at 1, while 8 is stored and makes it 2. NaN is neither above nor below a
  // number, yet it has to be stored, and 1 has to replace it, although 1 is less than the 8
  // before.
  const struct {
    double request, stored;
    std::size_t notified;
  } steps[] = {{7, 7, 1}, {5, 7, 1}, {7, 7, 1}, {8, 8, 2}, {NAN, NAN, 3}, {1, 1, 4}};
  for (const auto& step : steps) {
    wrap(config)->set("warmupReportRequest", {wrap(step.request)});
    // A plain equality check would fail at the NaN step, because NaN does not equal itself.
    EXPECT_THAT(config->warmupReportRequest(), testing::NanSensitiveDoubleEq(step.stored));
    EXPECT_EQ(changes.ids.size(), step.notified) << step.request;
  }
}

TEST(AgentEntities, ASnapshotHoldsTheCountsOfItsMoment) {
  auto status = statusFactory("a");
  const auto before = Kel::AllocTrackRoot::snapshotEnt(1);
  // Drops the only reference, so the entity is gone before the second snapshot is taken.
  status = nullptr;
  const auto after = Kel::AllocTrackRoot::snapshotEnt(2);

  EXPECT_EQ(after->identifier(), 2u);
  const Kel::AllocTrackTypeEnt& then = *before->type("Agent::Status");
  const Kel::AllocTrackTypeEnt& now = *after->type("Agent::Status");
  EXPECT_EQ(then.size(), sizeof(Status));
  // Both snapshots are read after the entity has gone. If the first one showed live counts, the
  // two numbers would be equal and the difference of one would be lost. The total counts
  // allocations made, so freeing an entity does not lower it.
  EXPECT_EQ(then.currentAllocations(), now.currentAllocations() + 1);
  EXPECT_EQ(then.totalAllocations(), now.totalAllocations());
}

}  // namespace
}  // namespace Agent
