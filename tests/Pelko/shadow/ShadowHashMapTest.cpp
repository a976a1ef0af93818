/*
 * Puts an index of key slots through 12000 random steps and compares it with an ordered std::map.
 * The model maps the place of a key to the slot that should hold it. A step may write or remove a
 * slot and resize the slot array, and then checks the counters, one lookup and one successor. A
 * full walk in order follows on one step in twenty.
 */
#include "Pelko/shadow/ShadowHashMap.h"

#include <cstring>
#include <map>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "Pelko/Operations.h"
#include "support/Sample.h"

namespace Pelko {
namespace {

/// Three keys to a hash, so that chains are ordered by key as well.
struct CollidingOps : Ops<U64, Test::Sample> {
  static U32 hash(U64 key) { return Ops::hash(key / 3); }
};

// The index walks by bit-reversed hash and then by key, so keys 3, 4 and 5, which all hash as 1,
// stand side by side in key order.
std::pair<U32, U64> placeOf(U64 key) {
  return {Dravo::Util::reverse(CollidingOps::hash(key)), key};
}

TEST(ShadowHashMapTest, MatchesAModelThroughGrowthShrinkingAndMovesOfTheSlotArray) {
  constexpr U32 kSlots = 300;
  constexpr U64 kKeys = 600;
  Reader::Counters counters;
  SlotCounters slotCounters(4);
  ShadowSlots slots(sizeof(U64));
  slots.resize(kSlots, "test");
  ShadowHashMap index(Dravo::Platform::getDebugHandler("test"), kStoredForm<CollidingOps>, slots,
                      counters, slotCounters);
  ASSERT_TRUE(index.initialize());

  std::map<std::pair<U32, U64>, U32> model;
  const auto slotAt = [&](auto entry) {
    return entry == model.end() ? nullptr : &slots[entry->second];
  };
  std::mt19937 random(1);
  for (int step = 0; step < 12000; ++step) {
    // Steps 0 to 2999 fill, 3000 to 5999 drain, and the two phases then repeat, so the buckets
    // grow and shrink twice.
    const bool filling = step / 3000 % 2 == 0;
    const U32 slotIndex = random() % kSlots;
    if (slots[slotIndex].inUse()) {
      if (filling && random() % 4) {
        // The key already sits in this very slot, so the write reports the slot's own index.
        ASSERT_EQ(index.write(slotIndex), slotIndex);
      } else {
        model.erase(placeOf(CollidingOps::storedKey(slots[slotIndex].key())));
        ASSERT_TRUE(index.remove(slotIndex));
        ASSERT_FALSE(index.remove(slotIndex));
      }
    } else if (filling) {
      const U64 key = random() % kKeys;
      std::memcpy(slots[slotIndex].key(), &key, sizeof key);
      const auto held = model.find(placeOf(key));
      const auto previous = held == model.end() ? std::nullopt : std::optional(held->second);
      // If another slot held the key, the write returns that slot and has taken it out of use.
      ASSERT_EQ(index.write(slotIndex), previous);
      ASSERT_FALSE(previous && slots[*previous].inUse());
      model[placeOf(key)] = slotIndex;
    }
    if (step % 500 == 0) {
      // At step 500 the array goes from 300 to 50300 slots. When resize() reports a move, patch()
      // must hear of it before the index is used again.
      if (const auto moved = slots.resize(kSlots + step * 100, "test")) index.patch(moved);
    }

    ASSERT_EQ(counters.members, model.size());
    ASSERT_GE(index.numBuckets(), model.size());
    // With 100 members, 100 to 399 buckets are allowed; a nearly empty index may stay at 2.
    ASSERT_TRUE(index.numBuckets() == 2 || index.numBuckets() < 4 * model.size());
    const U64 probe = random() % kKeys;
    ASSERT_EQ(index.find(&probe), slotAt(model.find(placeOf(probe))));
    // The slot passed along is a random one that need not hold the probe, and the answer must
    // still be the successor of the probe.
    ASSERT_EQ(index.next(&probe, &slots[slotIndex]), slotAt(model.upper_bound(placeOf(probe))));
    if (step % 20 != 0) continue;

    const KeyShadowSlot* slot = index.first(0);
    U64 bound = 0;
    for (const auto& [place, expected] : model) {
      ASSERT_EQ(slot, &slots[expected]);
      slot = index.next(slot->key(), slot);
      // Index 5 counts as 6 slots, rounded up to 8, and nothing counts as less than 4. An empty
      // model leaves the bound at 0.
      bound = std::max<U64>(bound, std::bit_ceil(std::max(expected + 1, 4u)));
    }
    ASSERT_EQ(slot, nullptr);
    ASSERT_EQ(slotCounters.largestOccupied(), bound);
  }
  EXPECT_GT(counters.shadowBucketShrinks, 5u);
  EXPECT_GT(counters.shadowMovedKeys, 0u);
  EXPECT_GT(counters.shadowPatches, 0u);
}

}  // namespace
}  // namespace Pelko
