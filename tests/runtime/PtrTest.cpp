/*
 * Follows the reference count of a shared object through copies, moves, flag changes, its own
 * destruction and several threads. The tests mostly watch two figures, the references to one Probe
 * and the number of live Probes, and use onDestroy to look at the pointers while a Probe is dying.
 */
#include "runtime/Ptr.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Probe.h"

namespace Kel::Test {
namespace {

TEST(Ptr, HoldsExactlyOneReference) {
  Ptr<Probe> first = allocate<Probe>();
  Probe* const probe = first.get();
  {
    const Ptr<const PtrInterface> base = first;
    const Ptr<Probe> fromPlain = probe;
    EXPECT_EQ(probe->references(), 3u);
    EXPECT_EQ(dynamicCast<const Probe>(base), first);
  }
  Ptr<PtrInterface> moved = std::move(first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(probe->references(), 1u);

  Ptr<PtrInterface>& alias = moved;
  // Assigning a pointer to itself through an alias, by copy or by move, must neither drop the last
  // reference nor leave the pointer empty.
  moved = alias;
  moved = std::move(alias);
  ASSERT_EQ(liveCount<Probe>(), 1u);
  EXPECT_EQ(moved, probe);
  moved = nullptr;
  EXPECT_EQ(liveCount<Probe>(), 0u);
}

TEST(Ptr, AssignmentReleasesTheOldObjectLast) {
  for (const bool move : {false, true}) {
    Ptr<Probe> pointer = allocate<Probe>("owner");
    pointer->held = allocate<Probe>("owned");
    Name seenByDestructor;
    pointer->onDestroy = [&] { seenByDestructor = pointer->name(); };

    // The source lives inside the object being released. The pointer must take its new target
    // before the old one dies, so onDestroy, which reads through pointer, already finds "owned".
    move ? pointer = std::move(pointer->held) : pointer = pointer->held;
    EXPECT_EQ(seenByDestructor, "owned");
    EXPECT_EQ(pointer->references(), 1u);
  }
}

TEST(Ptr, FlagsKeepNothingAlive) {
  Probe* const probe = allocate<Probe>().release();
  probe->kelMarkedForDeletionIs(true);
  ASSERT_TRUE(probe->hasNotificationActive() && probe->kelMarkedForDeletion());
  probe->referencesInc();
  EXPECT_EQ(probe->referencesDec(), 1u);
  EXPECT_EQ(probe->referencesDec(), 0u);
  EXPECT_EQ(liveCount<Probe>(), 0u);
}

TEST(Ptr, DestructorMayHandOutTemporaryPointers) {
  int destructions = 0;
  Ptr<Probe> pointer = allocate<Probe>();
  pointer->onDestroy = [&, self = pointer.get()] {
    ++destructions;
    // The temporary raises the count and brings it back to zero during destruction, which must not
    // destroy the object a second time.
    EXPECT_TRUE(Ptr<Probe>(self)->kelDisposing());
  };
  pointer = nullptr;
  EXPECT_EQ(destructions, 1);
}

TEST(PtrDeathTest, PointerKeptFromADestructorIsCaught) {
  const auto keepTheDying = [] {
    // Declared before pointer and so destroyed after it: it still refers to the Probe when the
    // Probe's destructor ends.
    Ptr<Probe> kept;
    const Ptr<Probe> pointer = allocate<Probe>();
    pointer->onDestroy = [&kept, self = pointer.get()] { kept = self; };
  };
  EXPECT_DEATH(keepTheDying(), "references");
}

struct Revenant : Probe {
  void zeroReferencesIs(bool zero) override {
    calls->push_back(zero);
    // Storing this takes a new reference, which calls the hook again with false. Clearing refuge
    // first limits the rescue to one, so the next zero is final and the calls read true, false,
    // true.
    if (zero && refuge) *std::exchange(refuge, nullptr) = this;
  }
  std::vector<bool>* calls = nullptr;
  Ptr<Revenant>* refuge = nullptr;
};

TEST(Ptr, ObjectLivesOnIfTheZeroHookKeepsIt) {
  std::vector<bool> calls;
  Ptr<Revenant> refuge;
  Ptr<Revenant> pointer = allocate<Revenant>();
  pointer->calls = &calls;
  pointer->refuge = &refuge;

  pointer = nullptr;
  ASSERT_EQ(liveCount<Revenant>(), 1u);
  EXPECT_FALSE(refuge->kelDisposing());
  refuge = nullptr;
  EXPECT_EQ(liveCount<Revenant>(), 0u);
  EXPECT_EQ(calls, (std::vector{true, false, true}));
}

TEST(Ptr, ThreadsShareObjectsOnceTheSwitchIsOn) {
  VFPtrInterface::threadSafePointers_ = true;
  const Ptr<Probe> shared = allocate<Probe>("shared");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20000; ++round) {
        allocate<Probe>(shared->name())->held = shared;
        // Flipping the flag while other threads count must not lose a reference. The last round,
        // 19999, is odd, so each thread finishes by clearing it.
        shared->kelMarkedForDeletionIs(round % 2 == 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  VFPtrInterface::threadSafePointers_ = false;

  EXPECT_EQ(shared->references(), 1u);
  EXPECT_EQ(shared->name().buffer()->references(), 1u);
  EXPECT_EQ(liveCount<Probe>(), 1u);
}

}  // namespace
}  // namespace Kel::Test
