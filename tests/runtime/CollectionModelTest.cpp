// Each collection runs beside a std::map in the order it promises, with iterators standing in it
// while it grows, shrinks and is emptied.

#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/HashMap.h"
#include "runtime/HashMap2018.h"
#include "runtime/LinkQueue.h"
#include "runtime/Probe.h"
#include "runtime/RbTreeMap.h"
#include "runtime/ValueText.h"

namespace Kel::Test {
namespace {

// Numbers given to nameOf() must stay below this, since it indexes without a bounds check.
constexpr U32 kKeys = 300;

// Among them the empty name, and pairs whose hashes are equal in all 32 bits.
const Name& nameOf(U32 number) {
  static const std::vector<Name> names = [] {
    std::vector<Name> result(1);
    // Maps each hash to the first number whose text has it. The list starts with the empty name
    // and gains two names per clash, so the search ends after two clashes, at 1 + 2 + 2 = 5 names.
    // The rest are fillers, from "name5" on.
    std::unordered_map<U32, U32> seen;
    for (U32 i = 0; result.size() < 5; ++i) {
      const auto [first, isNew] = seen.emplace(valueToString(i).hash(), i);
      if (!isNew) result.insert(result.end(), {valueToString(first->second), valueToString(i)});
    }
    while (result.size() < kKeys) result.push_back("name" + valueToString(result.size()));
    return result;
  }();
  return names[number];
}

// An adapter gives the model one face for all collections. Every entry holds a Probe.

struct Intrusive {
  static Name key(U32 number) { return nameOf(number); }
  // The order in which the map iterates: by the hash with its bits reversed, then by key where
  // hashes are equal. The model sorts by this pair.
  static auto rank(const Name& key) { return std::pair(bitReverse(key.hash()), key); }
  static Probe* probeAt(const HashMap<Probe>::IteratorConst& at) { return *at; }

  Probe* find(const Name& key) { return map[key]; }
  Probe* firstAfter(const Name& key) { return map.firstAfter(key); }
  Probe* add(const Name& key) {
    const auto probe = allocate<Probe>(key);
    map.newMember(probe);
    return probe.get();
  }
  bool remove(const Name& key) {
    const U32 before = map.size();
    // The map deletes by member, not by key. For an absent key it gets a new probe of that name,
    // which must change nothing; the size tells whether something went.
    map.deleteMember(map[key] ? Ptr(map[key]) : allocate<Probe>(key));
    return map.size() != before;
  }

  HashMap<Probe> map;
};

template <class Map, class Key>
struct OfValues {
  static Probe* probeAt(const typename Map::IteratorConst& at) { return at->value.get(); }

  Probe* find(const Key& key) { return map.find(key) ? map.find(key)->get() : nullptr; }
  Probe* firstAfter(const Key& key) {
    return map.firstAfter(key) ? map.firstAfter(key)->value.get() : nullptr;
  }
  Probe* add(const Key& key) {
    const auto probe = allocate<Probe>();
    map.newMember(key, probe);
    return probe.get();
  }
  bool remove(const Key& key) {
    // Looked up first, because afterwards the key is gone. The result is true only if the map
    // hands back the very probe it held.
    const Probe* const expected = find(key);
    const auto removed = map.deleteMember(key);
    return removed && *removed == expected;
  }

  Map map;
};

template <class Key>
struct Bucketed : OfValues<HashMap2018<Key, Ptr<Probe>>, Key> {
  static auto rank(const Key& key) { return std::pair(HashHelper::keyAndRhash(key).rhash, key); }
};

struct BucketedByName : Bucketed<Name> {
  static Name key(U32 number) { return nameOf(number); }
};

struct BucketedByNumber : Bucketed<U64> {
  // Eight keys share each hash, and half of them have the top bit set.
  static U64 key(U32 number) {
    // The remainder goes into the top three bits of both halves, so XOR of the halves leaves
    // number / 8. For 13: 13 % 8 = 5 gives a high half of 0xA0000000, 13 / 8 = 1 gives a low half
    // of 0xA0000001, and their XOR is 1, as for all of 8 to 15.
    const U64 high = U64{number % 8} << 29;
    return high << 32 | (high ^ number / 8);
  }
};

struct Queue : OfValues<LinkQueue<U32, Ptr<Probe>>, U32> {
  // The positions wrap around half way.
  static U32 key(U32 number) { return number - kKeys / 2; }
  // Undoes the shift of key(). Number 0 becomes position 4294967146, 149 becomes 4294967295 and
  // 150 becomes 0, yet their ranks are 0, 149 and 150, so the queue must keep its order across the
  // wrap.
  static U32 rank(U32 key) { return key + kKeys / 2; }
};

struct Tree : OfValues<RbTreeMap<U32, Ptr<Probe>>, U32> {
  static U32 key(U32 number) { return number; }
  static U32 rank(U32 key) { return key; }

  // memberIs() returns a reference to the entry's value, which the new probe is assigned to.
  Probe* add(U32 key) { return (map.memberIs(key) = allocate<Probe>()).get(); }
  bool remove(U32 key) { return map.deleteMember(key); }
  // Hides the inherited function, so that the requires check in change() fails and skips the
  // comparison. The inherited declaration alone would satisfy that check.
  void firstAfter() = delete;
};

template <class Adapter>
class CollectionModel : public testing::Test {
 protected:
  using Key = decltype(Adapter::key(0));
  using Rank = decltype(Adapter::rank(Key()));
  using Model = std::map<Rank, Probe*>;

  // Remembers where the iterator stands in model terms. The rank is kept apart from the model, so
  // it still marks the place after the entry has been deleted.
  struct Walker {
    decltype(Adapter().map.begin()) iterator;
    Rank rank{};
    Probe* probe = nullptr;
  };

  void change(const Key& key, bool add) {
    const Rank rank = Adapter::rank(key);
    // Lookups are compared before the change, for present and absent keys alike.
    ASSERT_EQ(real_->find(key), probeAt(model_.find(rank)));
    if constexpr (requires { real_->firstAfter(key); }) {
      ASSERT_EQ(real_->firstAfter(key), probeAt(model_.upper_bound(rank)));
    }
    if (!add) {
      ASSERT_EQ(real_->remove(key), model_.erase(rank) == 1);
    } else if (!model_.contains(rank)) {
      // Reached only for a free key; adding a key that is present leaves both sides as they are.
      model_[rank] = real_->add(key);
    }
    ASSERT_EQ(real_->map.size(), model_.size());
  }

  // An iterator must keep what it found, and step to what follows that now.
  void step(Walker& walker) {
    auto expected = model_.begin();
    if (walker.iterator) {
      ASSERT_EQ(Adapter::probeAt(walker.iterator), walker.probe);
      ASSERT_GT(walker.probe->references(), 0u);
      // Searching by rank works whether or not the entry still exists, and finds entries added
      // since. If 5 is deleted and 6 added while the iterator stands on 5, the next one must be 6.
      expected = model_.upper_bound(walker.rank);
      ++walker.iterator;
    } else {
      // A new walker, or one that has run off the end, starts over.
      walker.iterator = real_->map.begin();
    }
    walker.probe = walker.iterator ? Adapter::probeAt(walker.iterator) : nullptr;
    ASSERT_EQ(walker.probe, probeAt(expected));
    if (walker.probe) walker.rank = expected->first;
  }

  Probe* probeAt(typename Model::iterator at) { return at == model_.end() ? nullptr : at->second; }

  // Optional, so that a test can destroy the collection while iterators still stand in it.
  std::optional<Adapter> real_{std::in_place};
  Model model_;
};

using Adapters = testing::Types<Intrusive, BucketedByName, BucketedByNumber, Queue, Tree>;
struct AdapterName {
  template <class Adapter>
  static std::string GetName(int) {
    const std::string name = Dravo::typeName<Adapter>();
    // Keeps what follows the last colon. Without a colon, npos + 1 is 0 and the whole name stays.
    return name.substr(name.rfind(':') + 1);
  }
};
TYPED_TEST_SUITE(CollectionModel, Adapters, AdapterName);

TYPED_TEST(CollectionModel, IteratorsSurviveEveryChange) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(7);
  // More of them than a bucket block can count.
  std::vector<typename TestFixture::Walker> walkers(20);

  // A failed ASSERT leaves only the helper it is in, so the loop has to look for failures itself.
  for (int round = 0; round < 12000 && !this->HasFailure(); ++round) {
    // Six phases of 2000 rounds, growing and shrinking in turn.
    const bool growing = round / 2000 % 2 == 0;
    // A quarter of the picks come from the first eight numbers, which include the empty name and
    // the names with equal hashes, so these hard cases come up often.
    const U32 number = random() % 4 == 0 ? random() % 8 : random() % kKeys;
    this->change(TypeParam::key(number), random() % 100 < (growing ? 85 : 1));

    auto& walker = walkers[random() % walkers.size()];
    for (auto steps = random() % 4; steps != 0; --steps) this->step(walker);
    if (round % 100 == 0) {
      // Puts all the iterators on one entry, and replaces whatever positions they held.
      for (auto& other : walkers) other = walker;
    }
  }

  // The iterators go after their collection.
  this->real_.reset();
  walkers.clear();
  // Iterators keep deleted entries alive, so the counts can reach zero only now that both they and
  // the collection are gone.
  EXPECT_EQ(liveCount<Probe>(), 0u);
  EXPECT_EQ(liveCount<HashMap2018BucketHdr>(), 0u);
  EXPECT_EQ((liveCount<KeyValuePair<typename TestFixture::Key, Ptr<Probe>>>()), 0u);
}

TYPED_TEST(CollectionModel, DeletingTheCurrentEntryVisitsEachOnce) {
  std::map<Probe*, typename TestFixture::Key> keys;
  for (U32 i = 0; i < kKeys; ++i) keys[this->real_->add(TypeParam::key(i))] = TypeParam::key(i);

  for (auto at = this->real_->map.begin(); at; ++at) {
    // Taking the key out makes a second visit to the same probe fail at the next line, and an
    // entry that was missed remains for the check after the loop.
    const auto key = keys.extract(TypeParam::probeAt(at));
    ASSERT_TRUE(key && this->real_->remove(key.mapped()));
  }
  EXPECT_TRUE(keys.empty() && this->real_->map.empty());
}

TYPED_TEST(CollectionModel, DestructorOfAnEntryMayUseTheCollection) {
  TypeParam& real = *this->real_;
  for (U32 i = 0; i < 40; ++i) {
    // Removing key 0 sets off a chain: each destructor adds number i + 100 and removes i + 1,
    // whose destructor runs nested in it. The chain ends at 39, where number 40 does not exist.
    // The 40 first entries are replaced by 100 to 139, which have no such callback.
    real.add(TypeParam::key(i))->onDestroy = [&real, i] {
      EXPECT_EQ(real.find(TypeParam::key(i)), nullptr);
      real.add(TypeParam::key(i + 100));
      real.remove(TypeParam::key(i + 1));
    };
  }
  real.remove(TypeParam::key(0));
  EXPECT_EQ(real.map.size(), 40u);
  EXPECT_EQ(liveCount<Probe>(), 40u);
}

}  // namespace
}  // namespace Kel::Test
