// What the mount helpers say when an agent program hands them too little.

#include <functional>
#include <string>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "entities/AgentStatus.h"
#include "mount/DirFilterSm.h"
#include "mount/DirMounterSm.h"
#include "mount/MountSyncSm.h"
#include "platform/Kel/ActivityManager.h"
#include "runtime/Exception.h"

namespace Agent {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Every case withholds one reference and expects the exception's text to say which one.
TEST(MountHelpers, NameTheReferenceTheyAreNotGiven) {
  const auto filterConfig = dirFilterConfigFactory();
  const auto filterStatus = dirFilterStatusFactory();
  const auto mounterConfig = dirMounterConfigFactory();
  const auto mounterStatus = dirMounterStatusFactory();
  const auto em = Kel::allocate<Orvel::EntityManager>("em");
  const auto clock = Kel::activityManager()->clock();
  const auto mounter = Kel::allocate<Orvel::Mounter>();
  // In the calls to DirFilterSmIs() the numbers 1, 1, 0 mean: delete, create, not on a standby.
  const struct {
    const char* missing;
    std::function<void()> create;
  } cases[] = {
      {"configuration", [&] { DirFilterSm::DirFilterSmIs(nullptr, filterStatus, 1, 1, 0); }},
      {"status", [&] { DirFilterSm::DirFilterSmIs(filterConfig, nullptr, 1, 1, 0); }},
      {"pending set", [&] { DirFilterEntrySm::DirFilterEntrySmIs("key", nullptr, nullptr); }},
      {"mounter",
       [&] { MountSyncSm::MountSyncSmIs(nullptr, filterStatus, Orvel::mountSuccess(), em); }},
      {"filter's status",
       [&] { MountSyncSm::MountSyncSmIs(mounter.get(), nullptr, Orvel::mountSuccess(), em); }},
      {"configuration", [&] { DirMounterSm::DirMounterSmIs(nullptr, mounterStatus, em, clock); }},
      {"status", [&] { DirMounterSm::DirMounterSmIs(mounterConfig, nullptr, em, clock); }},
      {"entity manager",
       [&] {
         // The entity manager is asked for only when there is a path to mount, so this case needs
         // a configured one. It uses a configuration of its own because mounterConfig has to stay
         // empty for the check after the loop.
         const auto config = dirMounterConfigFactory();
         config->configIs("some/path", "Agent::Status");
         DirMounterSm::DirMounterSmIs(config, mounterStatus, nullptr, clock);
       }},
      {"directory of key k",
       [&] {
         // Key "k" is configured with a null directory. Deletion is off and creation is on here,
         // so the directory is needed for creating alone.
         const auto config = dirFilterConfigFactory();
         config->configIs("k", nullptr, "k", "Agent::Status", false);
         DirFilterSm::DirFilterSmIs(config, filterStatus, false, true, false);
       }},
  };
  for (const auto& [missing, create] : cases) {
    // The matcher makes the call itself and accepts no other type of exception, so a crash or a
    // general error would not pass for a proper refusal.
    EXPECT_THAT(create, ThrowsMessage<Dravo::AssertException>(HasSubstr(missing)));
  }
  // With nothing to mount, a mounter needs no entity manager.
  DirMounterSm::DirMounterSmIs(mounterConfig, mounterStatus, nullptr, clock);
  // With no path pending, ready is set during creation, even on a status that was handed to
  // refused mounters before.
  EXPECT_TRUE(mounterStatus->ready());
}

TEST(MountHelpers, RefuseAnUnknownTypeBeforeTheyTouchAnything) {
  const auto dir = Kel::allocate<Kel::Dir>("filtered");
  // Keeps the entity itself, so that the last comparison can tell it from a new one of the same
  // name.
  const auto kept = dir->entryIs(Agent::statusFactory("kept"))->ptr();
  const auto filterConfig = dirFilterConfigFactory();
  // The key and the entity's name differ on purpose of the check: the message has to give the key,
  // "key", and not "kept".
  filterConfig->configIs("key", dir, "kept", "No::Such", false);
  // Deletion and creation are both on, so a filter that looked up the type only when creating
  // would already have removed "kept" from the directory.
  EXPECT_THAT([&] { DirFilterSm::DirFilterSmIs(filterConfig, dirFilterStatusFactory(), 1, 1, 0); },
              ThrowsMessage<Kel::NotFoundException>(
                  AllOf(HasSubstr("key 'key'"), HasSubstr("unknown type 'No::Such'"))));
  EXPECT_EQ(dir->entityRef("kept"), kept);

  const auto mounterConfig = dirMounterConfigFactory();
  mounterConfig->configIs("some/path", "No::Such");
  const auto em = Kel::allocate<Orvel::EntityManager>("em");
  EXPECT_THAT(
      [&] {
        DirMounterSm::DirMounterSmIs(mounterConfig, dirMounterStatusFactory(), em,
                                     Kel::activityManager()->clock());
      },
      ThrowsMessage<Kel::NotFoundException>(
          AllOf(HasSubstr("path 'some/path'"), HasSubstr("unknown type 'No::Such'"))));
  // The refused path must leave no mount outstanding in the entity manager.
  EXPECT_TRUE(em->allMountsComplete());
}

}  // namespace
}  // namespace Agent
