/*
 * Tests a table inside a mounted entity, from its naming to its use by two processes. Shelf holds
 * one table of Ware named "item", mount() puts it at "a/x" through an entity manager, and Watcher
 * records the notifications that come back. The first test places a Shelf in directories by hand;
 * the others go through the manager for "sys". The last one runs a follower in a child process
 * while this process writes, lets its manager go and writes again.
 */
#include "KelPelko/Table.h"

#include <cstdio>

#include <gmock/gmock.h>

#include "platform/Kel/Define.h"
#include "runtime/Exception.h"
#include "support/ChildProcess.h"
#include "support/Loop.h"
#include "support/Sample.h"

namespace Test {

struct Ware : Sample {
  explicit Ware(U64 key = 0, U64 version = 0) : Sample(key, version) {}
};

#define SHELF_ATTRS(ATTR) ATTR(Table, 258, U64, Ware, item, Item) ATTR(Function, 259, itemControl)

class Shelf : public Kel::Entity {
  KEL_ENTITY(Shelf, SHELF_ATTRS)
  void handleParent(const Kel::Ptr<Kel::Entity>&) override { item_.handleParent(); }
};

KEL_DEFINE_TYPE(Test::Shelf);

}  // namespace Test

namespace {

using KelPelko::KelPelkoType;
using Test::Shelf;
using Test::Ware;
using Manager = Kel::Ptr<KelPelko::EntityManager>;

// The collection is named after the table's attribute, "item"; another name makes doMount throw. A
// size of 0 is refused as well. On success the entity is looked up by its path, so a repeated
// mount returns the one already there.
Kel::Ptr<Shelf> mount(const Manager& manager, KelPelkoType mode, U32 size = 8) {
  KelPelko::MountInfo info(mode);
  info.collectionInfoIs({"item", size});
  manager->doMount("a/x", "Test::Shelf", info);
  return manager->getEntity<Shelf>("a/x");
}

// Keeps one element per notification, repeats included, so that a test can count how often each
// key was reported.
struct Watcher : Shelf::NotifieeConst {
  explicit Watcher(const Kel::Ptr<Shelf>& shelf) {
    notifierIs(shelf);
    isRegisteredNotifieeIs(true);
  }
  void onItem(const U64& key) override { keys.push_back(key); }
  void onItemkelImmediate() override { ++wholes; }
  std::vector<U64> keys;
  int wholes = 0;
};

TEST(Table, IsNamedAfterItsPlaceAndPlacedOnce) {
  const auto shelf = Kel::allocate<Shelf>("x");
  shelf->itemIs(Ware(1));
  EXPECT_EQ(shelf->item().name(), "x/item");
  EXPECT_EQ(shelf->item().members(), 1u);

  const auto root = Kel::allocate<Kel::Dir>("a");
  root->subdirIs("b")->entryIs(shelf);
  EXPECT_EQ(shelf->item().name(), "a/b/x/item");
  // Placing the entity in a directory empties the table: the entry written before is gone.
  EXPECT_EQ(shelf->item().members(), 0u);
  EXPECT_EQ(shelf->item().classType(), "Test::Shelf");

  root->subdirIs("b")->entryDel("x");
  // Leaving the directory does not make the entity placeable again; a second parent is refused,
  // while a null one is accepted.
  EXPECT_THROW(shelf->parentIs(root.get()), Dravo::InvalidInitializeException);
  shelf->parentIs(nullptr);
}

TEST(Table, CountsAndNotifiesItsWrites) {
  const Manager manager = KelPelko::getEntityManager("sys", true);
  const auto shelf = mount(manager, KelPelkoType::writer);
  Watcher watcher(shelf);
  // The counter may already hold removals from elsewhere in the process, so the test compares the
  // difference.
  const U64 removals = *Zeeko::write("itemDel");
  for (U64 key : {1, 2, 3}) shelf->itemIs(Ware(key, 7));
  EXPECT_EQ(shelf->itemDel(2), Ware(2, 7));
  // Deleting a missing key does not throw; it returns a value with key 0 and version 0.
  EXPECT_EQ(shelf->itemDel(2), Ware(0));
  shelf->itemDelAll();
  shelf->itemNotifyCollection();
  EXPECT_EQ(shelf->item().members(), 0u);
  // Three writes and three removals make six notices. The second itemDel(2) found nothing and adds
  // none, yet the removal counter below rises by 4, so it does not simply count entries removed.
  EXPECT_THAT(watcher.keys, testing::UnorderedElementsAre(1, 1, 2, 2, 3, 3));
  EXPECT_EQ(watcher.wholes, 1);
  EXPECT_EQ(*Zeeko::write("itemDel") - removals, 4u);
}

TEST(Table, RefusedMountsLeaveThingsAsTheyWere) {
  const Manager manager = KelPelko::getEntityManager("sys", false);
  EXPECT_EQ(KelPelko::getEntityManager("sys", false), manager);
  EXPECT_THROW(mount(manager, KelPelkoType::writer, 0), Dravo::InvalidInitializeException);
  EXPECT_FALSE(manager->getEntity("a/x"));

  const auto shelf = mount(manager, KelPelkoType::writer);
  shelf->itemIs(Ware(1));
  EXPECT_EQ(mount(manager, KelPelkoType::writer), shelf);
  // An existing mount cannot change its mode, nor, as the next check shows, its type.
  EXPECT_THROW(mount(manager, KelPelkoType::reader), Dravo::InvalidInitializeException);
  KelPelko::MountInfo info(KelPelkoType::writer);
  EXPECT_THROW(manager->doMount("a/x", "Kel::Dir", info), Kel::NameInUseException);
  info.collectionInfoIs({"misspelt", 8});
  EXPECT_THROW(manager->doMount("a/y", "Test::Shelf", info), Kel::NotFoundException);
  EXPECT_EQ(shelf->item().members(), 1u);
}

TEST(Table, AKeyShadowFollowsAnotherProcessThroughItsRestart) {
  ChildProcess follower([] {
    const Manager manager = KelPelko::getEntityManager("sys", false);
    const auto shelf = mount(manager, KelPelkoType::keyshadow);
    Watcher watcher(shelf);
    std::puts("watching");
    // Output to a pipe is normally held in a buffer; without the flush the parent could wait for a
    // line that is still in the child.
    std::fflush(stdout);
    // Two members after the first writer's items, then one after the second writer deletes key 1.
    for (U32 members : {2, 1}) {
      ASSERT_TRUE(runUntil([&] { return shelf->item().members() == members; }));
      std::puts("followed");
      std::fflush(stdout);
    }
    // Key 1 is reported when written and when deleted, key 2 when written. A superset is enough,
    // as the writer's restart may bring further notices.
    EXPECT_THAT(watcher.keys, testing::IsSupersetOf({1, 1, 2}));
  });
  // Keys that are there before the mount arrive during it, when nobody can be watching yet.
  ASSERT_TRUE(follower.awaitLine("watching"));
  const auto followed = [&] { return follower.printed("followed"); };
  {
    // The end of this block releases the manager and the shelf, which stands for the writer's
    // exit. It must come after the follower has seen both keys.
    const Manager manager = KelPelko::getEntityManager("sys", false);
    const auto shelf = mount(manager, KelPelkoType::writer);
    for (U64 key : {1, 2}) shelf->itemIs(Ware(key, 3));
    ASSERT_TRUE(runUntil(followed));
  }
  const Manager manager = KelPelko::getEntityManager("sys", false);
  // The fresh writer gets back Ware(1, 3), version included, so the entries outlive the manager
  // that wrote them.
  EXPECT_EQ(mount(manager, KelPelkoType::writer)->itemDel(1), Ware(1, 3));
  ASSERT_TRUE(runUntil([&] { return !follower.running(); }));
  EXPECT_EQ(follower.wait(), 0);
}

}  // namespace
