/*
 * Tests the framework and hash-map statistics collectors together with the tables they publish. A
 * scheduler task takes each pass and writes entries, which the tests look up through the
 * collector's own entity or through a separate reader, once from another process. Apart from that
 * test, time is driven by hand, so a pass runs when the clock is advanced far enough. Captured
 * traces show which failures were reported, and the tasks are checked to be still scheduled
 * afterwards.
 */
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "Plint/Slab.h"
#include "platform/Kel/ActivityManager.h"
#include "platform/Pelko/RootPath.h"
#include "stats/AgentFwkStatsSm.h"
#include "stats/AgentHashMapStatsSm.h"
#include "stats/MountStats.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/Loop.h"
#include "support/TraceCapture.h"

namespace Test {

/// A hash map as the runtime's statistics see it, named after `Name`.
template <class Name>
class FakeMap : public Kel::LiveHashMap {
 public:
  // A bucket given this length throws when it is read, which makes a whole statistics pass fail.
  static constexpr U32 kUnreadable = ~0u;

  explicit FakeMap(std::vector<U32> lengths) : lengths_(std::move(lengths)) {}

  U32 bucketCount() const override { return lengths_.size(); }
  U32 bucketLength(U32 bucket) const override {
    if (lengths_.at(bucket) == kUnreadable) throw std::runtime_error("an unreadable bucket");
    return lengths_[bucket];
  }

 private:
  std::vector<U32> lengths_;
};

}  // namespace Test

namespace {

using Test::FakeMap;
namespace Fwk = Agent::FwkStats;
namespace Maps = Agent::HashMapStats;

// Member order matters: manager and scheduler are initialized before the two collectors that
// receive them, and are destroyed after them.
struct Collectors {
  Kel::Ptr<KelPelko::EntityManager> manager = KelPelko::getEntityManager("sys", false);
  Kel::Ptr<Olk::TaskScheduler> scheduler = Kel::allocate<Olk::TaskScheduler>("main");
  Kel::Ptr<Fwk::AgentFwkStatsSm> fwk = Fwk::AgentFwkStatsSm::AgentFwkStatsSmIs(
      manager, Kel::activityManager()->status(), scheduler, "A");
  Kel::Ptr<Maps::AgentHashMapStatsSm> maps =
      Maps::AgentHashMapStatsSm::AgentHashMapStatsSmIs(manager, scheduler, "A");
};

TEST(StatsCollector, AnotherProcessReadsTrueFigures) {
  constexpr U32 kEntries = 1000;
  // The child publishes while this process only reads. The condition in the child never becomes
  // true, so its loop keeps turning; leaving the test kills it through the destructor of agent.
  ChildProcess agent([&] {
    Kel::HashMap2018<U16, S16> known;
    for (U16 key = 0; key < kEntries; ++key) Kel::Kit::valueIs(known, key, S16{1});
    const Collectors collectors;
    collectors.fwk->pollPeriodIs(0.01);
    collectors.maps->pollPeriodIs(0.01);
    (void)runUntil([] { return false; });
  });
  const auto manager = KelPelko::getEntityManager("sys", false);
  const KelPelko::MountInfo reader(KelPelko::KelPelkoType::reader);
  manager->doMount("FwkStats/A", "Agent::FwkStats::StatsWrapper", reader);
  manager->doMount("HashMapStats/A", "Agent::HashMapStats::HashMapStats", reader);

  const auto& stats = manager->getEntity<Fwk::StatsWrapper>("FwkStats/A")->stats();
  bool found;
  const auto turns = [&] { return stats.safeLookup(0, found).activityMgrLoopCounter(); };
  ASSERT_TRUE(runUntil([&] { return turns() > 0; }));
  // A second, higher figure proves that passes repeat and that the reader sees later writes, not
  // just the first one.
  const U64 first = turns();
  EXPECT_TRUE(runUntil([&] { return turns() > first; }));

  const auto& buckets = manager->getEntity<Maps::HashMapStats>("HashMapStats/A")->buckets();
  EXPECT_TRUE(runUntil([&] {
    for (std::decay_t<decltype(buckets)>::IteratorConst type(&buckets); type; ++type) {
      U32 entries = 0;
      // An entry packs a bucket length into its upper 12 bits and the number of buckets with that
      // length into the lower 20. Length times number, summed over the distribution, gives the
      // entries of all maps of the type, and 1000 picks out the map filled in the child.
      for (const U32 entry : type->distribution()) entries += (entry >> 20) * (entry & 0xfffff);
      if (entries == kEntries) return type->key() == type->typeName().hash();
    }
    return false;
  }));
}

// The first name's length is made to say more than the stored form holds, though no more than the
// name's capacity.
TEST(StatsCollector, AReaderFindsADamagedEntryCorruptAndReadsNoFurther) {
  DrivenClock clock;
  const Collectors collectors;
  clock.advance(73);
  const std::string table = collectors.fwk->wrapper()->stats().name();
  const Pelko::RootPath root(Dravo::Platform::getDebugHandler("Test"), table, false);
  std::string slab;
  // Takes the first slab file that isn't empty; the search ends as soon as a name has been set.
  for (int index = 0; slab.empty() && index < 32; ++index) {
    if (root.fileSize("slab" + std::to_string(index)) != 0) slab = "slab" + std::to_string(index);
  }
  ASSERT_FALSE(slab.empty());
  // Skips the slab's header and the entry's header to reach the serialized value. Offset 216 in it
  // is the length of maxActivityName, so a change to the layout of StatsEntry must be followed
  // here.
  constexpr U64 kFirstNameLength =
      Plint::Slab::SlabHeader::kSize + Plint::SlabEntry::kHeaderSize + 216;
  // kMax is the highest index, 63, so this writes 64. A check against the capacity alone would let
  // it pass; the reader also has to compare it with the bytes that are there.
  patchWord(root.pathOf(slab), kFirstNameLength, Fwk::NameIndex::kMax + 1);

  Pelko::PelkoMap<Fwk::Key, Fwk::StatsEntry> reader(table);
  reader.init(Pelko::MapDescriptor(Pelko::PelkoType::reader));
  // Starts as true so that the lookup itself must clear it.
  bool found = true;
  reader.safeLookup(0, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(reader.mountStatus(), 0);
  EXPECT_THAT(root.readFile("corruption-detected", 4096),
              testing::HasSubstr("Corrupted serialized value"));
}

TEST(StatsCollector, PassesComeOnlyFromTheTaskAndOutliveFailedWrites) {
  DrivenClock clock;
  const TraceCapture trace("Agent*Stats/0");
  const Collectors collectors;
  const auto wrapper = collectors.fwk->wrapper();
  // A direct call before the task's first run must write nothing: the table is still empty at 59
  // and gets its entry by 73.
  collectors.fwk->collectStats();
  clock.advance(59);
  EXPECT_EQ(wrapper->stats().members(), 0u);
  clock.advance(14);
  EXPECT_EQ(wrapper->stats().members(), 1u);

  // An orphan refuses writes.
  wrapper->parentIs(nullptr);
  collectors.maps->hashMapStats()->parentIs(nullptr);
  // Long enough for another pass of both collectors, now with entities that refuse the writes.
  clock.advance(73);
  // The framework collector writes one entry in a pass and complains once. The other complains for
  // each type it can't write, and how many types are live isn't fixed.
  EXPECT_EQ(trace.count("Cannot publish the framework statistics"), 1);
  EXPECT_GT(trace.count("Cannot publish the statistics of"), 0);
  EXPECT_TRUE(collectors.fwk->collectTask()->taskScheduled());
  EXPECT_TRUE(collectors.maps->collectTask()->taskScheduled());
}

// The first type's name has more than 1023 characters, and the second comes after it.
TEST(StatsCollector, TroubleWithOneTypeOrOnePassStopsNothingElse) {
  DrivenClock clock;
  const TraceCapture trace("AgentHashMapStats/0");
  const FakeMap<std::make_integer_sequence<int, 300>> overlong({1, 1, 1, 1, 1, 1, 1, 1});
  // Held in an optional so that the map can be destroyed before the collectors are.
  std::optional<FakeMap<void>> plain(std::in_place, std::vector<U32>{2, 0, 0, 0, 0, 0, 0, 0});
  const Kel::String plainName = Kel::demangle(typeid(*plain));
  ASSERT_GT(Kel::demangle(typeid(overlong)).size(), 1023u);
  // Makes sure the type that fails sorts first, so finding the second one published shows that the
  // pass went on after the failure.
  ASSERT_LT(Kel::demangle(typeid(overlong)), plainName);

  const Collectors collectors;
  const auto& buckets = collectors.maps->hashMapStats()->buckets();
  clock.advance(64);
  bool found;
  const auto& written = buckets.safeLookup(plainName.hash(), found);
  ASSERT_TRUE(found);
  EXPECT_EQ(written.typeName(), plainName);
  EXPECT_EQ(written.typeCount(), 1u);
  // Seven empty buckets give 0 << 20 | 7 = 7, and the one bucket of length 2 gives 2 << 20 | 1 =
  // 2097153.
  EXPECT_EQ(valueToStrep(written.distribution()), Dravo::concat("[7, ", 2 << 20 | 1, "]"));
  buckets.safeLookup(Kel::demangle(typeid(overlong)).hash(), found);
  EXPECT_FALSE(found);
  EXPECT_EQ(trace.count("Cannot publish the statistics of"), 1);

  {
    // Only the last bucket throws, after seven good ones. The map lives for just this pass, so the
    // next one can succeed again.
    const FakeMap<char> broken({1, 1, 1, 1, 1, 1, 1, FakeMap<char>::kUnreadable});
    clock.advance(64);
    EXPECT_EQ(trace.count("Cannot take the hash-map statistics: an unreadable bucket"), 1);
  }
  const U32 members = buckets.members();
  clock.advance(64);
  EXPECT_EQ(trace.count("Cannot take the hash-map statistics"), 1);
  // Three passes but two complaints about the overlong name: the pass that met the unreadable
  // bucket ended before it published any type.
  EXPECT_EQ(trace.count("Cannot publish the statistics of"), 2);
  // The good pass rewrites existing entries and adds none, and the broken map has left no entry
  // behind.
  EXPECT_EQ(buckets.members(), members);
  EXPECT_TRUE(collectors.maps->collectTask()->taskScheduled());

  plain.reset();
  clock.advance(64);
  // Passes don't remove or reset the entry of a type without live maps; it keeps its last figures.
  EXPECT_EQ(buckets.safeLookup(plainName.hash(), found).typeCount(), 1u) << "a type that has gone";
}

TEST(StatsCollector, WithoutATableManagerThePassesHaveNothingToWriteAndGoOn) {
  DrivenClock clock;
  const auto scheduler = Kel::allocate<Olk::TaskScheduler>("main");
  const auto fwk = Fwk::AgentFwkStatsSm::AgentFwkStatsSmIs(
      nullptr, Kel::activityManager()->status(), scheduler, "A");
  const auto maps = Maps::AgentHashMapStatsSm::AgentHashMapStatsSmIs(nullptr, scheduler, "A");
  EXPECT_TRUE(fwk->initialized() && maps->initialized());
  // With no manager there is nothing to mount, so both entities are null, yet the collectors count
  // as initialized.
  EXPECT_FALSE(fwk->wrapper() || maps->hashMapStats());
  clock.advance(73);
  EXPECT_TRUE(fwk->collectTask()->taskScheduled());
  EXPECT_TRUE(maps->collectTask()->taskScheduled());
}

TEST(StatsCollector, EntityUseIsRefusedButItsTablesWork) {
  using namespace Agent::MountStats;
  const auto manager = KelPelko::getEntityManager("sys", false);
  {
    const TraceCapture trace("AgentEntityUse/0");
    EXPECT_THROW(AgentEntityStats::AgentEntityStatsIs(nullptr, manager, nullptr, "A"),
                 Kel::OpNotSupportedException);
    // The refusal must also leave one trace naming the missing feature, as the exception alone
    // wouldn't tell an operator which it was.
    EXPECT_EQ(trace.count("KELC_ENTITY_ACCESS_COUNTERS not available"), 1) << trace.text();
  }

  KelPelko::MountInfo info(KelPelko::KelPelkoType::writer);
  info.collectionInfoIs({"entityVal", 10});
  info.collectionInfoIs({"mountPoints", 5});
  manager->doMount("EntityStats/A", "Agent::MountStats::EntityStats", info);
  const auto tables = manager->getEntity<EntityStats>("EntityStats/A");
  tables->entityValIs(EntityReads(1, true));
  tables->mountPointsIs(MountPointPelko(1, 9));
  // Deleting returns the removed value, so one call shows both that the entry was stored and what
  // it held.
  EXPECT_TRUE(tables->entityValDel(1).read());
  EXPECT_EQ(tables->mountPointsDel(1).totalSize(), 9u);
}

}  // namespace
