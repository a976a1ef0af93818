/*
 * Runs two hash maps through the same cases: HashMap, whose members carry their own name, and
 * HashMap2018, which is given a key beside each value. The cases cover taken keys, iterators whose
 * entry is deleted, and destructors that change the map. The last test fills live maps and
 * compares their bucket statistics with what was put in.
 */
#include "runtime/HashMap.h"

#include <vector>

#include <gtest/gtest.h>

#include "runtime/HashMap2018.h"
#include "runtime/HashMapDistribution.h"
#include "runtime/Probe.h"
#include "runtime/ValueText.h"

namespace Kel::Test {
namespace {

TEST(HashMaps, RefuseATakenKey) {
  HashMap<Probe> members;
  HashMap2018<Name, int> values;
  const auto first = allocate<Probe>("a");
  members.newMember(first);
  values.newMember("a", 1);

  EXPECT_THROW(members.newMember(allocate<Probe>("a")), Dravo::AssertException);
  EXPECT_THROW(values.newMember("a", 2), Dravo::AssertException);
  // The refused entry must not have replaced the first.
  EXPECT_EQ(members["a"], first);
  EXPECT_EQ(*values.find("a"), 1);
}

TEST(HashMaps, StartAtAKeyOrBehindItsPlace) {
  HashMap<Probe> members;
  HashMap2018<Name, int> values;
  for (int i = 0; i < 50; ++i) {
    members.newMember(allocate<Probe>(valueToString(i)));
    values.newMember(valueToString(i), i);
  }
  std::vector<Name> order;
  for (const auto& [key, value] : values) order.push_back(key);

  // The first pass finds the key itself, at position 20. It then deletes that key, so the second
  // pass starts from a missing key and must land on its successor, 21. The order is read from one
  // map and holds for both.
  for (const int expected : {20, 21}) {
    EXPECT_EQ(HashMap<Probe>::IteratorConst(&members, order[20])->name(), order[expected]);
    EXPECT_EQ(decltype(values)::IteratorConst(&values, order[20])->key, order[expected]);
    members.deleteMember(members[order[20]]);
    values.deleteMember(order[20]);
  }
}

TEST(HashMaps, EmptyingTakesWhatDestructorsAdd) {
  HashMap<Probe> members;
  HashMap2018<int, Ptr<Probe>> values;
  members.newMember(allocate<Probe>("early"));
  // Runs while the map is being emptied, so one sweep over the buckets may not be enough. "late"
  // has no callback of its own, which lets the emptying end.
  members["early"]->onDestroy = [&] { members.newMember(allocate<Probe>("late")); };
  values.newMember(1, allocate<Probe>());
  (*values.find(1))->onDestroy = [&] { values.newMember(2, allocate<Probe>()); };

  members.emptyAllBuckets();
  values.emptyAllBuckets();
  EXPECT_TRUE(members.empty() && values.empty());
  EXPECT_EQ(liveCount<Probe>(), 0u);
}

TEST(HashMap2018, IteratorTellsStaleFromCurrent) {
  HashMap2018<String, String> map;
  map.newMember("key", "old");
  const auto at = map.begin();

  // The key passed in belongs to the entry being deleted; the iterator keeps that entry alive.
  map.deleteMember(at->key);
  EXPECT_EQ(at.current(), nullptr);
  map.newMember("key", "new");
  EXPECT_EQ(at->value, "old");
  // Access through the iterator stays with the old entry, while current() finds what the map holds
  // under that key now.
  EXPECT_EQ(at.current()->value, "new");
}

enum class Group : U32 { kFirst, kSecond };

struct Root : PtrInterface {
  explicit Root(Group group) : group_(group) {}
  Group fwkKey() const { return group_; }
  Group group_;
};

TEST(HashMap2018, NodeMayBeAValueThatKnowsItsKey) {
  // The third argument makes the pointer itself the node, with no key stored beside it. fwkKey()
  // must therefore agree with the key given to newMember().
  HashMap2018<Group, Ptr<Root>, Ptr<Root>> roots;
  for (const Group group : {Group::kFirst, Group::kSecond}) {
    roots.newMember(group, allocate<Root>(group));
  }
  // The returned value holds the last reference, so the object dies with this statement and one
  // Root remains.
  EXPECT_EQ(roots.deleteMember(Group::kFirst).value()->fwkKey(), Group::kFirst);
  EXPECT_FALSE(roots.contains(Group::kFirst));
  EXPECT_EQ((*roots.find(Group::kSecond))->fwkKey(), Group::kSecond);
  EXPECT_EQ(liveCount<Root>(), 1u);
}

struct Figures {
  U32 maps = 0, buckets = 0, entries = 0, longest = 0;
};

template <class Map>
Figures figuresOf(U32 threshold) {
  const auto snapshot = hashMapSnapshot(threshold);
  const HashMapBucketDistribution* const type = snapshot->hashMapType.find(demangle(typeid(Map)));
  if (!type) return {};
  Figures figures{type->typeCount};
  for (const auto& length : type->distribution) {
    figures.buckets += length.value;
    figures.entries += length.key * length.value;
    figures.longest = length.key;
  }
  return figures;
}

TEST(HashMapDistribution, MeasuresTheLiveMaps) {
  using Members = HashMap<Probe>;
  using Values = HashMap2018<U64, char>;
  {
    Members large, small, unused;
    Values values;
    small.newMember(allocate<Probe>("one"));
    for (U64 i = 0; i < 1000; ++i) {
      large.newMember(allocate<Probe>(valueToString(i)));
      // Multiples of 4096 have twelve zero bits at the bottom, so the buckets stay short only if
      // the hash spreads the higher bits.
      values.newMember(i * 4096, 'x');
    }

    // The threshold leaves the one-entry map out of the buckets and entries but not out of the
    // number of maps. With threshold 0 its entry counts too, which gives 1001.
    EXPECT_EQ(figuresOf<Members>(8).maps, 3u);
    EXPECT_EQ(figuresOf<Members>(8).buckets, large.bucketCount());
    EXPECT_EQ(figuresOf<Members>(8).entries, 1000u);
    EXPECT_EQ(figuresOf<Members>(0).entries, 1001u);
    EXPECT_EQ(figuresOf<Values>(8).entries, 1000u);
    EXPECT_LT(figuresOf<Members>(8).longest, 16u);
    EXPECT_LT(figuresOf<Values>(8).longest, 16u);

    // Deletes the entry the loop stands on, which the iterators allow.
    for (Probe* member : large) large.deleteMember(member);
    for (const auto& node : values) values.deleteMember(node.key);
    EXPECT_EQ(figuresOf<Members>(8).buckets + figuresOf<Values>(8).buckets, 0u);
  }
  // Destroyed maps drop out of the snapshot, which is why the maps live in a block of their own.
  EXPECT_EQ(figuresOf<Members>(0).maps, 0u);
}

}  // namespace
}  // namespace Kel::Test
