/*
 * Runs the directory mounter against a database process, with one client that mounts paths and
 * another that creates them. The mounter starts on the configured paths when it is created, enters
 * each entity in its status as the path's mount completes, and sets ready once none of those first
 * paths is pending. Paths handed to handleConfig() later are mounted too but do not count. News of
 * a path reaches the reader through the event loop, so the tests turn the loop until the awaited
 * state is there.
 */
#include "mount/DirMounterSm.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/Kel/ActivityManager.h"
#include "support/Loop.h"
#include "support/Orvel.h"
#include "support/TraceCapture.h"

namespace Agent {
namespace {

/// The three paths of a round, and the types of their entities.
const std::vector<std::pair<std::string, std::string>> kPaths = {
    {"a", "Agent::Status"}, {"b", "Agent::PingResponse"}, {"c", "Agent::Config"}};

Kel::Ptr<DirMounterSm> mounterFor(const Kel::Ptr<const DirMounterConfig>& config,
                                  const Kel::Ptr<DirMounterStatus>& status,
                                  const OrvelClient& client) {
  return DirMounterSm::DirMounterSmIs(config, status, client.manager(),
                                      Kel::activityManager()->clock());
}

// Mounting with "wc" brings the path into the database with the given type. A failed ASSERT_TRUE
// leaves only this helper and not the test that called it.
void create(OrvelClient& writer, const std::string& path, const std::string& type) {
  ASSERT_TRUE(writer.tryMount({{path, type, "wc"}})) << path;
}

/// What a reader that `ready` wakes finds.
class ReadyReader : public DirMounterStatus::NotifieeConst {
 public:
  explicit ReadyReader(const Kel::Ptr<DirMounterStatus>& status) {
    isRegisteredNotifieeIs(true);
    notifierIs(status);
  }
  ~ReadyReader() override { notifierIs(nullptr); }

  std::size_t entities = 0;

 private:
  // Takes the number of entities at the moment of the notification. If ready were set before the
  // last entity was entered, a reader would find too few.
  void onReady() override { entities = notifier()->entityPtr().size(); }
};

TEST(DirMounterSm, IsReadyAtTheLastOfItsPathsWhateverTheOrder) {
  // The order in which the paths come into the database; those before the bar are there before
  // the mounter starts.
  const std::string orders[] = {"|abc", "|acb", "|bac", "|bca", "|cab", "|cba", "b|ca", "abc|"};
  OrvelProcess orvel;
  OrvelClient reader, writer;
  // Gives each round paths of its own, such as "round0/a", because the database and both clients
  // last through all rounds and would still hold the earlier paths.
  int round = 0;
  for (const std::string& order : orders) {
    SCOPED_TRACE(order);
    const std::string base = "round" + std::to_string(round++) + "/";
    const auto pathOf = [&](char name) { return base + name; };
    // The letter picks the row of kPaths: 'b' - 'a' is 1, which gives Agent::PingResponse.
    const auto typeOf = [&](char name) { return kPaths.at(name - 'a').second; };
    const std::size_t bar = order.find('|');

    const auto config = dirMounterConfigFactory();
    for (const auto& [name, type] : kPaths) config->configIs(base + name, type);
    // For "b|ca" this creates only b, and the loop further down creates c and then a. For "|abc"
    // there is nothing to create yet.
    for (const char name : order.substr(0, bar)) create(writer, pathOf(name), typeOf(name));
    const auto status = dirMounterStatusFactory();
    const ReadyReader woken(status);
    const auto mounter = mounterFor(config, status, reader);
    // Holds even for "abc|", where all paths exist already: their mounts cannot complete before
    // the loop turns.
    EXPECT_FALSE(status->ready());

    for (const char name : order.substr(bar + 1)) {
      EXPECT_FALSE(status->ready());
      create(writer, pathOf(name), typeOf(name));
      // Waits until this path has arrived, so that the check at the top of the next pass sees its
      // effect on ready.
      ASSERT_TRUE(runUntil([&] { return status->entityPtrHas(pathOf(name)); }));
    }
    ASSERT_TRUE(runUntil([&] { return status->ready(); }));
    EXPECT_EQ(woken.entities, kPaths.size());
    for (const auto& [name, type] : kPaths) {
      const Kel::Ptr<Kel::Entity> entity = status->entityPtr(base + name);
      // The status must point to the entity that the reader's own manager holds, not to another
      // one of the same content.
      EXPECT_EQ(entity, reader.manager()->getEntity(base + name));
      ASSERT_TRUE(entity);
      EXPECT_STREQ(entity->fwkType()->name, type.c_str());
    }
  }
}

TEST(DirMounterSm, PathsHandledLaterAreMountedButNeverHoldReadyBack) {
  OrvelProcess orvel;
  OrvelClient reader, writer;
  const TraceCapture trace("DirMounterSm/0");
  const auto config = dirMounterConfigFactory();
  const auto emptyStatus = dirMounterStatusFactory();
  // With nothing configured, ready is set during creation, so the mounter can be dropped at once.
  mounterFor(config, emptyStatus, reader);
  EXPECT_TRUE(emptyStatus->ready());

  config->configIs("early", "Agent::Status");
  const auto status = dirMounterStatusFactory();
  const auto mounter = mounterFor(config, status, reader);
  config->configIs("late", "Agent::Status");
  mounter->handleConfig("late");
  mounter->handleConfig("late");
  mounter->handleConfig("unconfigured");
  // "late" was handled twice but has a single entry, and "unconfigured" has none, which with
  // "early" makes two.
  EXPECT_EQ(mounter->entrySm().size(), 2);

  create(writer, "late", "Agent::Status");
  ASSERT_TRUE(runUntil([&] { return status->entityPtrHas("late"); }));
  // "late" has arrived, yet ready still waits for "early", the only path configured when the
  // mounter was created.
  EXPECT_FALSE(status->ready());
  create(writer, "early", "Agent::Status");
  ASSERT_TRUE(runUntil([&] { return status->ready(); }));

  config->configIs("latest", "Agent::Status");
  // Comes after ready is set: the path is mounted all the same, and ready stays true while it is
  // on its way.
  mounter->handleConfig("latest");
  create(writer, "latest", "Agent::Status");
  ASSERT_TRUE(runUntil([&] { return status->entityPtrHas("latest"); }));
  EXPECT_TRUE(status->ready());

  // A completion of a path that was never pending leaves the pending set, and so the count, alone.
  const auto inserted = testing::StartsWith("DirMounterSm::insertDirMounterEntry configEntry: 0x");
  // Of the three handleComplete lines, the first is for "late", the second for "early" and the
  // last for "latest"; only that of "early" is followed by a new pending count. The insert lines
  // are matched by their beginning, as they go on with an address that changes from run to run.
  const std::vector<testing::Matcher<std::string>> expected = {
      "DirMounterSm::handleInitialized",
      "DirMounterSm::initPendingStatus",
      "DirMounterSm::handleConfig",
      "DirMounterSm::handlePending pending: 0",
      // The mounter of "early".
      "DirMounterSm::handleInitialized",
      "DirMounterSm::initPendingStatus",
      "DirMounterSm::handleConfig",
      "DirMounterSm::handleConfig path: early",
      inserted,
      "DirMounterSm::handlePending pending: 1",
      "DirMounterSm::handleConfig path: late",
      inserted,
      "DirMounterSm::handleConfig path: late",
      inserted,
      "DirMounterSm::handleConfig path: unconfigured",
      "DirMounterEntry::handleComplete",
      "DirMounterEntry::handleComplete",
      "DirMounterSm::handlePending pending: 0",
      "DirMounterSm::handleConfig path: latest",
      inserted,
      "DirMounterEntry::handleComplete",
  };
  EXPECT_THAT(trace.messages("DirMounterSm", 0), testing::ElementsAreArray(expected));

  // Without a pending set there is nothing to count.
  mounter->entryStatusDel();
  mounter->handlePending();
  EXPECT_TRUE(status->ready());
}

}  // namespace
}  // namespace Agent
