/*
 * Checks how allocate() counts objects by type, hands arguments on, switches notification on and
 * cleans up after a failure. The counts and references left afterwards show whether anything
 * leaked.
 */
#include "runtime/Allocate.h"

#include <gtest/gtest.h>

#include "runtime/Exception.h"
#include "runtime/Probe.h"

namespace Kel::Test {
namespace {

struct Adapter : PtrInterface {
  static inline AllocTrackSlot<Adapter> kelAllocTrackTypeInfo_;
};

// Has no slot of its own, so its objects are counted under Adapter. The buffer makes the two sizes
// differ, which lets the size check tell them apart.
struct LargeAdapter : Adapter {
  char buffer[200] = {};
};

TEST(Allocate, CountsUnderTheNearestTrackedType) {
  Ptr<PtrInterface> adapter = allocate<LargeAdapter>();
  // Dies at the end of the statement, so it adds to the total of 2 but not to the current count.
  allocate<Adapter>();

  EXPECT_EQ(recordOf<LargeAdapter>(), nullptr);
  const AllocTrackTypeInfo* const record = recordOf<Adapter>();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->size(), sizeof(Adapter));
  EXPECT_EQ(record->currentAllocations(), 1u);
  adapter = nullptr;
  EXPECT_EQ(record->currentAllocations(), 0u);
  EXPECT_EQ(record->totalAllocations(), 2u);

  // As another library would, with a slot of its own.
  AllocTrackTypeInfo* slot = nullptr;
  AllocTrackTypeInfo::trackAllocation(&slot, typeid(Adapter), sizeof(Adapter), 0);
  // An empty slot is filled with the record that exists for the type, so both slots share one
  // count.
  EXPECT_EQ(slot, record);
}

struct Fragile : PtrInterface {
  enum Failure { kNone, kInConstructor, kInSwitchOn };

  Fragile(Name name, Ptr<PtrInterface> other, Failure failure)
      : name_(std::move(name)), other_(std::move(other)), failure_(failure) {
    // The temporary Ptr takes and drops a reference to an object still under construction, which
    // must not destroy it.
    EXPECT_FALSE(Ptr<Fragile>(this)->hasNotificationActive());
    if (failure_ == kInConstructor) throw InternalException("constructor");
  }

  void hasNotificationActiveIs(bool active) override {
    if (failure_ == kInSwitchOn) throw InternalException("switch");
    PtrInterface::hasNotificationActiveIs(active);
  }

  Name name_;
  Ptr<PtrInterface> other_;
  Failure failure_;
};

TEST(Allocate, MovesArgumentsAndSwitchesNotificationOn) {
  Name name = "fragile";
  const auto object = allocate<Fragile>(std::move(name), nullptr, Fragile::kNone);
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(object->hasNotificationActive());
  EXPECT_EQ(object->references(), 1u);
}

TEST(Allocate, FailureLeavesNothingBehind) {
  const auto argument = allocate<Probe>();
  for (const auto failure : {Fragile::kInConstructor, Fragile::kInSwitchOn}) {
    EXPECT_THROW(allocate<Fragile>("fragile", argument, failure), InternalException);
    EXPECT_EQ(liveCount<Fragile>(), 0u);
    // One failure comes before the object is complete and the other after. In both, the object's
    // own reference to the argument must be released.
    EXPECT_EQ(argument->references(), 1u);
  }
}

}  // namespace
}  // namespace Kel::Test
