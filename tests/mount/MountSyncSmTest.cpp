/*
 * Checks that a synchroniser passes a mount completion on to its target once, and only when the
 * mounts are done and the filter status is ready. In the first test a client's mount group
 * completes a Relay, which then builds the synchroniser around its own filter status. The second
 * test builds the synchroniser directly and lets the target call back into it and throw. Both read
 * the outcome from the calls that Target has recorded and from notified().
 */
#include "mount/MountSyncSm.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "support/Filler.h"
#include "support/Loop.h"
#include "support/Orvel.h"

namespace Agent {
namespace {

using Completion = std::pair<Orvel::MountStatus, Kel::Ptr<Orvel::EntityManager>>;

/// The mounter whose completion waits for the filter.
struct Target : Orvel::Mounter {
  void doMountsComplete(Orvel::MountStatus status,
                        const Kel::Ptr<Orvel::EntityManager>& em) override {
    // Recorded before the action runs, so a completion whose action throws still counts as a call.
    calls.emplace_back(status, em);
    if (action) action();
  }

  std::vector<Completion> calls;
  std::function<void()> action;
};

/// What the client completes: it hands its completion on to the target through a synchroniser.
struct Relay : Orvel::Mounter {
  void doMountsComplete(Orvel::MountStatus status,
                        const Kel::Ptr<Orvel::EntityManager>& em) override {
    // The synchroniser exists only from this moment on, so a filter that became ready earlier has
    // to be noticed when it is built. The target goes in as a plain pointer, which the relay's own
    // Ptr keeps valid.
    sync = MountSyncSm::MountSyncSmIs(target.get(), filterStatus, status, em);
  }

  Kel::Ptr<Target> target = Kel::allocate<Target>();
  Kel::Ptr<DirFilterStatus> filterStatus = dirFilterStatusFactory();
  Kel::Ptr<MountSyncSm> sync;
};

TEST(MountSyncSm, CompletesTheMounterOnceWhenBothItsMountsAndTheFilterAreDone) {
  // The filter is made before the rest and then completes its entry, or is made last and is ready
  // inside its own constructor; or the synchroniser is pointed at another status that is ready.
  enum Step { kMounts, kFilterCompletes, kFilterMade, kOtherReady };
  // Each row is an order of two events. The loop checks for silence ahead of both steps, so a
  // completion after the first event alone is caught as well.
  const std::array<Step, 2> orders[] = {{kMounts, kFilterCompletes},
                                        {kFilterCompletes, kMounts},
                                        {kMounts, kFilterMade},
                                        {kMounts, kOtherReady}};
  OrvelProcess orvel;
  OrvelClient client;
  int round = 0;
  for (const auto& steps : orders) {
    SCOPED_TRACE(round);
    const auto relay = Kel::allocate<Relay>();
    const auto dir = Kel::allocate<Kel::Dir>("filtered");
    const Filler filler(dir);
    const auto config = dirFilterConfigFactory();
    config->configIs("only", dir, "only", "Agent::Status", false);
    const bool madeLast = steps[1] == kFilterMade;
    Kel::Ptr<DirFilterSm> filter;
    if (!madeLast)
      filter = DirFilterSm::DirFilterSmIs(config, relay->filterStatus, true, true, false);
    const auto group = client.manager()->getMountGroup(relay);
    // The rows share one process and one client, so each takes a path of its own: synced/status0,
    // synced/status1 and so on.
    group->doMount({"synced/status" + std::to_string(round++), "Agent::Status", "wc"});
    group->doClose();

    for (const Step step : steps) {
      EXPECT_TRUE(relay->target->calls.empty());
      if (step == kMounts) {
        // Relay sets its sync when the group completes it, which makes it the sign that the mounts
        // are done.
        ASSERT_TRUE(runUntil([&] { return relay->sync != nullptr; }));
      } else if (step == kFilterCompletes) {
        filler.complete("only");
      } else if (step == kOtherReady) {
        const auto other = dirFilterStatusFactory();
        other->readyIs(true);
        // The relay's own status is left as it was, so the change to a ready one has to be enough
        // by itself.
        relay->sync->statusIs(other);
      } else {
        filter = DirFilterSm::DirFilterSmIs(config, relay->filterStatus, false, false, false);
      }
    }
    EXPECT_THAT(relay->target->calls,
                testing::ElementsAre(Completion(Orvel::mountSuccess(), client.manager())));
    EXPECT_TRUE(relay->sync->notified());

    // Done is for good.
    relay->filterStatus->readyIs(false);
    relay->filterStatus->readyIs(true);
    const auto ready = dirFilterStatusFactory();
    ready->readyIs(true);
    relay->sync->statusIs(ready);
    // After a fresh change to ready and a switch to another ready status, even a direct call of
    // the handler must not add a second completion.
    relay->sync->handleInitialized();
    EXPECT_EQ(relay->target->calls.size(), 1);
  }
}

TEST(MountSyncSm, IsNotCompletedTwiceByACallBackAndTriesAgainAfterAThrow) {
  const auto target = Kel::allocate<Target>();
  const auto filterStatus = dirFilterStatusFactory();
  const auto other = dirFilterStatusFactory();
  other->readyIs(true);
  const auto em = Kel::allocate<Orvel::EntityManager>("em");
  const auto sync =
      MountSyncSm::MountSyncSmIs(target.get(), filterStatus, Orvel::mountStatusFailure, em);
  // Counts the completions that still have to throw: with 1 the first throws and the second
  // returns normally.
  int throws = 1;
  bool inside = false;
  target->action = [&] {
    if (std::exchange(inside, true)) return;  // It calls back from its outermost completion only.
    sync->statusIs(other);                    // Which runs the handler, as the filter was ready.
    sync->handleDirFilterStatus();
    // Reset ahead of the throw, so that the completion of the retry calls back too.
    inside = false;
    if (throws-- > 0) throw std::runtime_error("not yet");
  };

  EXPECT_THROW(filterStatus->readyIs(true), std::runtime_error);
  // One call only, although the action ran the handler again while that completion was still under
  // way.
  EXPECT_EQ(target->calls.size(), 1);
  EXPECT_FALSE(sync->notified());

  // The first call retries and succeeds, and the second finds the work done, which makes two
  // recorded completions in all.
  sync->handleDirFilterStatus();
  sync->handleDirFilterStatus();
  EXPECT_THAT(target->calls, testing::ElementsAre(Completion(Orvel::mountStatusFailure, em),
                                                  Completion(Orvel::mountStatusFailure, em)));
  EXPECT_TRUE(sync->notified());
}

}  // namespace
}  // namespace Agent
