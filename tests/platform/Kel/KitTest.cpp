/*
 * Drives the sample House, its rooms, stock, shed and alarms, and the value types Address, Floor,
 * Colour and Constants, and checks what they report. Setter effects, Recorder and Alarm handlers
 * all write lines into one shared journal. Calling seen() hands over the lines and empties the
 * journal, so an expectation covers what happened since the previous seen(), and a stray or
 * missing call shifts lines into a later check.
 */
#include "platform/Kel/Kit.h"

#include <cmath>
#include <set>

#include <gmock/gmock.h>

#include "platform/Kel/Builtin.h"
#include "platform/Kel/KitSamples.h"

namespace Sample {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StrEq;
using testing::ThrowsMessage;

// Handlers read the value back from the house instead of receiving it, so a line shows the state
// during the call, which must already be the new one.
struct Recorder : House::NotifieeConst {
  explicit Recorder(const Kel::Ptr<House>& house) {
    notifierIs(house);
    isRegisteredNotifieeIs(true);
  }

  void onHeat() override { note("heat ", notifier()->heat()); }
  void onVisits() override { note("visits ", notifier()->visits()); }
  void onLocked() override { note("locked"); }
  // The lookup picks the sign: a minus means the room was already gone when its handler ran.
  void onRoom(const Kel::Name& name) override { note(notifier()->room(name) ? "+" : "-", name); }
  void onStock(const Kel::String& item) override { note(item, "=", notifier()->stock(item)); }
  void onNeighbour(const Address& address) override { note(address.street()); }
  void onRing(const U32& position) override { note("ring ", position); }
  void onShed() override { note("shed"); }
};

struct Kit : testing::Test {
  const Kel::Ptr<House> home = house();
  Recorder recorder{home};
};

TEST_F(Kit, SettersNotifyOnlyAChangeAndAfterTheirEffect) {
  home->heatIs(20);
  home->heatIs(21);
  // NaN is unequal to itself, so a comparison with the old value finds a change both times.
  home->heatIs(NAN);
  home->heatIs(NAN);
  home->lockedIs(true);
  home->lockedIs(true);
  EXPECT_THAT(seen(), ElementsAre("heat 21", "heat nan", "heat nan", "effect locked=1", "locked"));

  // The result is the new count in U32 arithmetic: 0 + 0 is no change and silent, 0 + 4294967295
  // reaches the top, and 2 more wraps round to 1.
  EXPECT_EQ(home->visitsInc(0), 0u);
  EXPECT_EQ(home->visitsInc(UINT32_MAX), UINT32_MAX);
  EXPECT_EQ(home->visitsInc(2), 1u);
  EXPECT_THAT(seen(), ElementsAre("visits 4294967295", "visits 1"));
}

TEST_F(Kit, AMemberIsItsOwnersChildFromCreationToRemoval) {
  const auto hall = home->roomIs("hall", 4);
  EXPECT_EQ(home->roomIs("hall", 4), hall);
  EXPECT_EQ(hall->fullName(), "house/hall");
  EXPECT_EQ(hall->parentAttrName(), "room");
  EXPECT_EQ(home->entity("hall"), hall);

  EXPECT_EQ(home->roomDel("hall"), hall);
  EXPECT_EQ(home->roomDel("hall"), nullptr);
  EXPECT_EQ(hall->parent(), nullptr);
  // An area of 0 is refused before anything is stored or notified, as the two checks below show.
  EXPECT_THROW(home->roomIs("void", 0), Kel::RangeException);
  EXPECT_THAT(seen(), ElementsAre("+hall", "-hall"));
  EXPECT_EQ(home->room().size(), 0u);
}

TEST_F(Kit, AMemberIsNotCreatedAgainWithOtherArguments) {
  home->roomIs("hall", 4);
  EXPECT_THAT([&] { home->roomIs("hall", 5); },
              ThrowsMessage<Kel::NameInUseException>(
                  StrEq("Reinstantiating the entity with fullName house/hall where constructor "
                        "parameter attribute 'area' has a different value of 5 than the current "
                        "value of 4 not allowed")));
  EXPECT_EQ(home->room("hall")->area(), 4);

  // Null is remembered as an argument like any other, so a later house conflicts with it instead
  // of filling the gap.
  home->keyIs("spare", nullptr);
  EXPECT_THAT([&] { home->keyIs("spare", house("other")); },
              ThrowsMessage<Kel::NameInUseException>(
                  StrEq("Reinstantiating the pointer interface where constructor parameter "
                        "attribute _opens has a different value of other than the current value "
                        "of None not allowed")));
}

TEST_F(Kit, DelAllNotifiesEveryKeyOnce) {
  // Kept without order, so the test does not depend on the order of the keys. Repeats still count:
  // 100 keys must give exactly 300 lines.
  std::multiset<std::string> expected;
  for (U32 index = 0; index < 100; ++index) {
    const std::string key = std::to_string(index);
    home->roomIs(key, 1);
    home->stockIs(key, 1);
    expected.insert({"-" + key, "effect stock " + key, key + "=0"});
  }
  seen();
  home->roomDelAll();
  home->stockDelAll();
  EXPECT_EQ(std::multiset(journal.begin(), journal.end()), expected);
  EXPECT_EQ(home->room().size() + home->stock().size(), 0u);
}

TEST_F(Kit, MapsAndQueuesNotifyByKey) {
  // Storing 0 under a missing key is a change because the key appears, even though a missing item
  // also reads as 0. The repeat finds the key with an equal value and is silent.
  home->stockIs("tea", 0);
  home->stockIs("tea", 0);
  EXPECT_TRUE(home->stockHas("tea"));
  home->stockIs("tea", 3);
  EXPECT_EQ(home->stockDel("tea"), 3u);
  EXPECT_EQ(home->stockDel("tea"), 0u);
  EXPECT_THAT(seen(), ElementsAre("effect stock tea", "tea=0", "effect stock tea", "tea=3",
                                  "effect stock tea", "tea=0"));

  Address address;
  address.streetIs("Mill Lane");
  home->neighbourIs(address, red);
  EXPECT_EQ(home->neighbour(address), red);
  address.floorIs(Floor(1));
  EXPECT_FALSE(home->neighbourHas(address));

  // Positions keep counting after a removal: the first element and its removal both report 0, and
  // the next element gets 1 although the queue was empty.
  home->ringEnq(1.5);
  home->ringDel(0);
  home->ringEnq(2.5);
  EXPECT_EQ(home->ring().front()->value, 2.5);
  EXPECT_THAT(seen(), ElementsAre("Mill Lane", "ring 0", "ring 0", "ring 1"));
}

TEST_F(Kit, AnOwnedObjectIsKeptOrReplacedByItsArguments) {
  const auto first = home->shedIs("shed", 2);
  EXPECT_EQ(home->shedIs("shed", 2), first);
  EXPECT_THROW(home->shedIs("shed", 0), Kel::RangeException);
  EXPECT_EQ(first->parent(), home.get());
  EXPECT_THAT(seen(), ElementsAre("shed"));

  // Other arguments orphan the old shed and install a new one with a single notification for the
  // swap. The second expected line belongs to the removal.
  const auto second = home->shedIs("shed", 3);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(second->parentAttrId(), 270u);
  EXPECT_EQ(home->shedDel(), second);
  EXPECT_EQ(home->shedDel(), nullptr);
  EXPECT_THAT(seen(), ElementsAre("shed", "shed"));

  const auto alarm = home->alarmIs(nullptr, 1);
  // A different volume is applied to the existing alarm, unlike a different shed argument, which
  // replaces the shed.
  EXPECT_EQ(home->alarmIs(nullptr, 7), alarm);
  EXPECT_EQ(alarm->volume(), 7u);
}

TEST(Reactor, RoutesChangesAndReplaysAsEachInputAsks) {
  const auto first = house(), second = house();
  const auto alarm = Alarm::AlarmIs(first, 1);
  EXPECT_THAT(seen(), IsEmpty());
  first->heatIs(1);
  first->roomIs("hall", 1);
  first->stockIs("tea", 1);
  first->visitsInc();
  EXPECT_THAT(seen(), ElementsAre("heat", "room hall", "effect stock tea", "stock"));

  // Binding the other house replays "heat" and "rooms". The old house must then be unheard, or its
  // change of heat would add a line at the end.
  alarm->houseIs(first);
  alarm->houseIs(second);
  first->heatIs(2);
  EXPECT_THAT(seen(), ElementsAre("heat", "rooms"));

  EXPECT_EQ(alarm->houseDel(), second);
  second->heatIs(2);
  alarm->quietIs(first);
  alarm->quietIs(second);
  EXPECT_THAT(seen(), IsEmpty());
  alarm->eagerIs(first);
  EXPECT_THAT(seen(), ElementsAre("heat"));
}

TEST(Reactor, IsSilentWithAllItOwnsWhileOffMarkedOrRemoved) {
  const auto home = house(), owner = house();
  const auto alarm = owner->alarmIs(home, 1);
  alarm->backupIs(home, 2);
  // Counts the lines that one rise in heat causes, so 2 means that the alarm and its backup both
  // heard it. The comma makes warm() run before seen().
  const auto listeners = [&] { return home->warm(), seen().size(); };

  EXPECT_EQ(listeners(), 2u);
  alarm->kelDoZombieReactors(true);
  EXPECT_EQ(listeners(), 0u);
  alarm->kelDoZombieReactors(false);
  EXPECT_EQ(listeners(), 2u);
  owner->alarmDel();
  EXPECT_EQ(listeners(), 0u);
  alarm->hasNotificationActiveIs(true);
  EXPECT_EQ(listeners(), 2u);
}

TEST(Reactor, HearsItsConstructorOutlivesItsHandlerAndIsDeafToItsDestructor) {
  struct Restless : Alarm {
    Restless(House* home, Kel::Ptr<Alarm>* holder) : Alarm(home, 1), home(home), holder(holder) {
      home->warm();
    }
    ~Restless() override { home->warm(), note("destroyed"); }
    // Clears the holder first and reads volume() afterwards, which works only while something else
    // keeps the object alive until the handler returns.
    void handleHeat() override { *holder = nullptr, note("handled at volume ", volume()); }

    House* home;
    Kel::Ptr<Alarm>* holder;
  };
  const auto home = house();
  Kel::Ptr<Alarm> holder;
  // The constructor's warm() is heard while holder is still empty, so that handler call releases
  // nothing. The next one drops the last reference, and the warm() in the destructor adds no
  // "handled" line.
  holder = Kel::allocate<Restless>(home.get(), &holder);
  home->warm();
  EXPECT_THAT(seen(), ElementsAre("handled at volume 1", "handled at volume 1", "destroyed"));
  EXPECT_FALSE(home->hasNotifiees());
}

TEST(ValueType, ItsParametersAreDescribedAsFixed) {
  EXPECT_EQ(Sample::Floor::_kelType.attr("value")->flags, 0x580002ffu);
}

TEST(ValueType, PrintsParsesAndOrdersByItsFields) {
  Address address;
  EXPECT_TRUE(!address);
  address.streetIs("St John's \\ Lane");
  address.floorIs(Floor(3));
  address.doorIs(red);
  const Kel::String text = valueToStrep(address);
  EXPECT_EQ(
      text,
      R"(Value('Sample::Address', ** {'street': 'St John\'s \\ Lane', 'floor': 3, 'door': red}))");
  EXPECT_EQ(Kel::strepToValue<Address>(text), address);

  Address higher = address;
  higher.floorIs(Floor(4));
  EXPECT_TRUE(address < higher && !(higher < address));

  EXPECT_EQ(Dravo::concat(Constants(), Floor(2), red, Colour(7)), "2red7");
  EXPECT_EQ(Kel::strepToValue<Constants>(""), Constants());
  EXPECT_EQ(Kel::strepToValue<Colour>("5"), red);
}

TEST(ValueType, RefusesWhatIsNotItsTextForm) {
  // The texts break in different places: 10 is one above the largest Floor, 4294967296 is one more
  // than a U32 holds, "1 " is good up to the space, and one street ends in a lone backslash with
  // nothing left to escape.
  const struct {
    const char *type, *text, *reason;
  } cases[] = {
      {"Sample::Floor", "10", "Floor::value < Floor::min or > Floor::max not allowed"},
      {"Sample::Floor", "-1", "Expected U32"},
      {"Sample::Floor", "4294967296", "Expected U32"},
      {"Sample::Floor", "1 ", "the end of the text"},
      {"Sample::Floor", "", "Expected U32"},
      {"Sample::Colour", "reddish", "a value of Sample::Colour"},
      {"Sample::Colour", "4", "a value of Sample::Colour"},
      {"Sample::Address", "Value('Sample::Address', ** {'street': 'a\\", "attribute 'street'"},
      {"Sample::Address", "Value('Sample::Address', ** {'street': '', 'floor': 11", "'floor'"},
      {"Sample::Address", "Value('Sample::Floor', ** {})", "Expected \"Value('Sample::Address'"},
  };
  for (const auto& test : cases) {
    EXPECT_THAT([&] { Kel::knownType(test.type).fromStrRep(test.text); },
                ThrowsMessage<Kel::RangeException>(HasSubstr(test.reason)))
        << test.text;
  }
}

}  // namespace
}  // namespace Sample
