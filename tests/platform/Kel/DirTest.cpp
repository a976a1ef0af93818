/*
 * Checks how a directory creates, keeps, replaces and deletes its entries, and that singletons are
 * created once. The fixture watches its own directory and writes each change to the shared
 * journal, which the tests compare as a whole, so a missing or an extra notification fails them
 * too.
 */
#include "platform/Kel/Dir.h"

#include <gmock/gmock.h>

#include "platform/Kel/KitSamples.h"

namespace Sample {
namespace {

using Kel::Dir;
using testing::ElementsAre;

struct DirTest : testing::Test, Dir::NotifieeConst {
  DirTest() {
    notifierIs(dir);
    isRegisteredNotifieeIs(true);
  }

  // The sign tells what the directory holds at the time of the call. A replacement is therefore a
  // second "+a" and not a "-a".
  void onEntry(const Kel::Name& name) override { note(dir->entry(name) ? "+" : "-", name); }

  const Kel::Ptr<Dir> dir = Kel::allocate<Dir>("root");
};

TEST_F(DirTest, KeepsAnEntryOfTheNamedTypeAndReplacesAnother) {
  const auto first = dir->entryIs("a", "Sample::House");
  EXPECT_EQ(first->status(), Dir::Entry::statusComplete);
  EXPECT_EQ(dir->entryIs("a", "Sample::House"), first);
  EXPECT_EQ(dir->entityRef<House>("a")->fullName(), "root/a");
  EXPECT_EQ(dir->entityRef<Villa>("a"), nullptr);

  const auto second = dir->entryIs("a", "Sample::Villa");
  EXPECT_EQ(first->status(), Dir::Entry::statusDeleted);
  EXPECT_EQ(first->ptr()->parent(), nullptr);
  EXPECT_EQ(dir->entryDel("a"), second);
  EXPECT_EQ(dir->entryDel("a"), nullptr);
  EXPECT_THAT(seen(), ElementsAre("+a", "+a", "-a"));
}

// Castle is no defined type, Room has a constructor that wants an area, and Alarm is a reactor and
// no entity. The single note shows that no attempt touched the old entry.
TEST_F(DirTest, ARefusedEntryLeavesTheOldOne) {
  const auto entry = dir->entryIs("a", "Sample::House");
  EXPECT_THROW(dir->entryIs("a", "Sample::Castle"), Kel::NotFoundException);
  EXPECT_THROW(dir->entryIs("a", "Sample::Room"), Kel::TypeException);
  EXPECT_THROW(dir->entryIs("a", "Sample::Alarm"), Kel::TypeException);
  EXPECT_THROW(dir->subdirIs("a"), Kel::NameInUseException);
  EXPECT_EQ(entry, dir->entry("a"));
  EXPECT_THAT(seen(), ElementsAre("+a"));
}

TEST_F(DirTest, AnEntityThatOutlivesItsDirectoryHasNoParent) {
  const auto home = house();
  dir->subdirIs("street")->entryIs(home);
  EXPECT_EQ(dir->subdirIs("street")->entityRef("house"), home);
  // Only the watched directory reports, so the journal has the street but not the house in it.
  dir->entryDelAll();
  EXPECT_EQ(home->parent(), nullptr);
  EXPECT_THAT(seen(), ElementsAre("+street", "-street"));
}

TEST(Singleton, IsCreatedOnceUnderItsTypesName) {
  EXPECT_EQ(Kel::Entity::singletonExists("Sample::Villa"), nullptr);
  const auto villa = Kel::Entity::singleton<Villa>();
  EXPECT_EQ(Kel::Entity::singleton<Villa>(), villa);
  EXPECT_EQ(Kel::Entity::singletonExists("Sample::Villa"), villa);
}

}  // namespace
}  // namespace Sample
