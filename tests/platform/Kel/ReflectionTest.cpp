/*
 * Reaches the sample types by name and attribute id through generic handles, and checks that this
 * path has the same effects as the typed setters. The fixture creates a villa by its type name,
 * unwraps it as a House, and listens to it for raw attribute changes, so the journal shows the ids
 * that were notified, mixed with the lines of setter effects. Other tests cover iteration, value
 * operations, refusals, lookup by full name and the type descriptors.
 */
#include "platform/Kel/Reflection.h"

#include <functional>
#include <set>

#include <gmock/gmock.h>

#include "platform/Kel/Dir.h"
#include "platform/Kel/KitSamples.h"

namespace Sample {
namespace {

using Kel::GenericIf;
using Kel::unwrap;
using Kel::wrap;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::ThrowsMessage;
using Op = GenericIf::AttributeOp;

// A bare literal is not a Kel::String, which is the type that text arguments must have.
Kel::Ptr<GenericIf> text(const char* value) { return wrap(Kel::String(value)); }

// The fixture is its own listener. It binds in the constructor body, when villa and home below
// have been initialised, and both refer to the same object.
struct Reflection : testing::Test, GenericIf::NotifieeConst {
  Reflection() {
    notifierIs(home);
    isRegisteredNotifieeIs(true);
  }

  void onRawAttribute(Kel::AttributeId id) override { note(id); }
  void onRawAttribute(Kel::AttributeId id, const GenericIf& key) override {
    note(id, " ", key.strRep());
  }

  const Kel::Ptr<GenericIf> villa = GenericIf::create("Sample::Villa", {text("villa")});
  const Kel::Ptr<House> home = unwrap<Kel::Ptr<House>>(*villa);
};

TEST_F(Reflection, ReachesOwnAndInheritedAttributesThroughTheirSetters) {
  villa->set("pool", {wrap(true)});
  villa->set("locked", {wrap(true)});
  villa->set("colour", {wrap(red)});
  // The house starts at 20, so warming by 1.5 returns 21.5. The change is notified as heat, id
  // 258, and not under the method's name.
  EXPECT_EQ(unwrap<double>(*villa->call("warm", {wrap(1.5)})), 21.5);
  EXPECT_EQ(villa->call("greeting", {text("you")})->strRep(), "'Hello you'");
  EXPECT_EQ(villa->get("colour")->strRep(), "red");
  EXPECT_EQ(unwrap<Kel::Name>(*villa->get("name")), "villa");

  const auto shed = villa->set("shed", {text("shed"), wrap(U16{2})});
  // The handle returned by set is passed straight on, so favourite and shed must end up as the
  // same object.
  villa->set("favourite", {shed});
  EXPECT_EQ(home->favourite(), home->shed());
  EXPECT_TRUE(shed->get("parent")->equals(*villa));
  EXPECT_TRUE(villa->get("entity", {text("shed")})->equals(*shed));
  EXPECT_TRUE(villa->del("shed", {})->equals(*shed));
  EXPECT_THAT(seen(),
              ElementsAre("386", "effect locked=1", "260", "261", "258", "270", "273", "270"));
}

TEST_F(Reflection, ChangesAndIteratesCollections) {
  villa->set("room", {text("hall"), wrap(U16{4})});
  villa->set("stock", {text("tea"), wrap(3u)});
  EXPECT_EQ(unwrap<U16>(*villa->get("room", {text("hall")})->get("area")), 4);
  EXPECT_EQ(unwrap<U32>(*villa->del("stock", {text("tea")})), 3u);
  // A missing key gives an empty handle here, unlike the typed call, which gives 0 when a missing
  // item is deleted.
  EXPECT_EQ(villa->get("stock", {text("tea")}), nullptr);
  EXPECT_THAT(seen(), ElementsAre("262 'hall'", "effect stock tea", "264 'tea'", "effect stock tea",
                                  "264 'tea'"));

  const Kel::KelAttr& room = villa->attr(262);
  // These 49 rooms and "hall" make the 50 counted below.
  for (U16 area = 1; area < 50; ++area) home->roomIs(std::to_string(area), area);
  EXPECT_EQ(unwrap<U32>(*villa->attributeOp({&room, Op::kSize}, {})), 50u);
  EXPECT_TRUE(unwrap<bool>(*villa->attributeOp({&room, Op::kContains}, {text("7")})));
  EXPECT_EQ(GenericIf::Iterator(villa, room, *text("7")).value()->strRep(), "villa/7");
  // Starting at a key that is not there gives an iterator that is already at its end.
  EXPECT_FALSE(GenericIf::Iterator(villa, room, *text("absent")));

  for (const char* collection : {"entity", "room"}) {
    std::multiset<Kel::String> keys;
    for (GenericIf::Iterator at(villa, villa->attr(collection)); at; ++at) {
      keys.insert(at.key()->strRep());
      // Deletes the element the iterator stands on. The walk must still meet each room once, so
      // the 50 keys are also checked to be 50 different ones. The entity pass runs first because
      // this one empties the house.
      if (collection == std::string("room")) villa->del("room", {at.key()});
    }
    EXPECT_EQ(keys.size(), 50u) << collection;
    EXPECT_EQ(std::set(keys.begin(), keys.end()).size(), 50u) << collection;
  }
  EXPECT_EQ(home->room().size(), 0u);
}

TEST_F(Reflection, ConstructsAndComparesValues) {
  const auto floor = GenericIf::create("Sample::Floor", {wrap(3u)});
  // A null attribute applies the operation to the value as a whole.
  const auto is = [&](Op::Code code, const GenericIf::Args& other) {
    return unwrap<bool>(*floor->attributeOp({nullptr, code}, other));
  };
  EXPECT_TRUE(is(Op::kEquals, {wrap(Floor(3))}) && is(Op::kLess, {wrap(Floor(4))}));
  EXPECT_FALSE(is(Op::kIsZero, {}) || is(Op::kLess, {floor}));
  EXPECT_EQ(unwrap<U32>(*floor->get("max")), 9u);
  EXPECT_EQ(unwrap<U32>(*floor->call("hash", {})), floor->hash());

  const auto address = GenericIf::create("Sample::Address", {text("Mill Lane"), floor, wrap(red)});
  EXPECT_EQ(unwrap<Address>(*address).floor(), Floor(3));
}

TEST_F(Reflection, RefusesBadInputAndChangesNothing) {
  const auto constVilla = wrap(Kel::Ptr<const House>(home));
  const auto room = Kel::allocate<Room>("room", 1);
  const auto alarm = GenericIf::create("Sample::Alarm", {villa, wrap(1u)});
  // Every attempt must throw with the given words in its message, and none may notify the house.
  // Arguments are not converted: a U32 is refused for a double, and a plain 5 for a Colour. In
  // messages that say "not supported by", the leading number is the operation's code, such as 1
  // for a set and 2 for a delete. A const handle refuses setters and calls, and an alarm hands out
  // its house as const.
  const struct {
    std::function<void()> attempt;
    const char* reason;
  } cases[] = {
      {[] { GenericIf::create("Sample::Castle", {}); }, "No type is named 'Sample::Castle'"},
      {[] { GenericIf::create("Sample::Room", {text("a")}); }, "Expected 2 arguments, got 1"},
      {[] { GenericIf::create("Sample::Floor", {wrap(10u)}); }, "Floor::max not allowed"},
      {[] { wrap(Floor(3))->set("value", {wrap(10u)}); }, "1 is not supported by Sample::Floor"},
      {[] { GenericIf::create("Sample::Colour", {}); }, "cannot be constructed"},
      {[&] { villa->attr(267); }, "no attribute with the id 267"},
      {[&] { villa->get("moat"); }, "no attribute 'moat'"},
      {[&] {
         // The attribute belongs to House, so using its descriptor on a room must fail instead of
         // reading foreign memory as a heat.
         wrap(room)->attributeOp({&villa->attr(258), Op::kGet}, {});
       },
       "not a Sample::House"},
      {[&] {
         villa->attributeOp({&villa->attr(258), Op::Code(7)}, {});
       },
       "7 is not supported"},
      {[&] {
         villa->attributeOp({nullptr, Op::kIsZero}, {});
       },
       "9 is not supported"},
      {[&] { villa->del("heat", {}); }, "2 is not supported by Sample::Villa::heat"},
      {[&] { villa->set("name", {text("a")}); }, "not supported"},
      {[&] { villa->get("knock"); }, "not supported"},
      {[&] { GenericIf::Iterator(villa, villa->attr("heat")); }, "no collection 'heat'"},
      {[&] { villa->set("heat", {wrap(1u)}); }, "Expected a double, got a U32"},
      {[&] { villa->set("colour", {wrap(5u)}); }, "Expected a Sample::Colour"},
      {[&] { villa->set("heat", {nullptr}); }, "no handle"},
      {[&] {
         villa->set("stock", {wrap(1u), wrap(1u)});
       },
       "Expected a Kel::String"},
      {[&] {
         villa->set("room", {text("a"), text("b")});
       },
       "Expected a U16"},
      {[&] { villa->set("favourite", {villa}); }, "Expected a Sample::Room"},
      {[&] { villa->set("favourite", {wrap(Kel::Ptr<const Room>(room))}); }, "writable"},
      {[&] { villa->get("favourite")->get("area"); }, "is null"},
      {[&] { constVilla->set("heat", {wrap(1.0)}); }, "const handle"},
      {[&] { constVilla->call("warm", {wrap(1.0)}); }, "const handle"},
      {[&] { alarm->get("house")->set("heat", {wrap(1.0)}); }, "const handle"},
  };
  for (const auto& test : cases) {
    EXPECT_THAT(test.attempt, ThrowsMessage<Kel::Exception>(HasSubstr(test.reason)));
  }
  EXPECT_THAT(seen(), IsEmpty());
}

TEST_F(Reflection, FindsAnEntityByItsFullName) {
  Kel::globalDir()->subdirIs("street")->entryIs(home);
  const auto hall = wrap(home->roomIs("hall", 1));
  EXPECT_EQ(hall->strRep(), "/street/villa/hall");
  EXPECT_TRUE(Room::_kelType.fromStrRep(hall->strRep())->equals(*hall));
  // The path exists but leads to a room, which is a different error from a path that leads
  // nowhere.
  EXPECT_THROW(House::_kelType.fromStrRep(hall->strRep()), Kel::TypeException);
  EXPECT_THROW(Room::_kelType.fromStrRep("/street/villa/loft"), Kel::NotFoundException);
  // The directory is global to the process, so an entry left here would be visible to later tests
  // and keep its name taken.
  Kel::globalDir()->entryDel("street");
}

TEST(Descriptor, CarriesTheWordsOfEachKind) {
  // Whole words are compared with literals, so a change to any bit of a kind or size fails here.
  EXPECT_EQ(House::_kelType.kindWord, 0x0202ffffu);
  EXPECT_EQ(Alarm::_kelType.kindWord, 0x0204ffffu);
  EXPECT_EQ(Key::_kelType.kindWord, 0x0200ffffu);
  EXPECT_EQ(Address::_kelType.kindWord, 0x0001ffffu);
  EXPECT_EQ(Floor::_kelType.kindWord, 0x0001ff00u);
  EXPECT_EQ(Kel::kelTypeOf<Colour>()->kindWord, 0x0091ffffu);
  EXPECT_EQ(Constants::_kelType.sizeWord, 0x10000001u);
  EXPECT_EQ(Floor::_kelType.sizeWord, 0x40000004u);

  const Kel::KelAttr& key = *House::_kelType.attr("key");
  EXPECT_STREQ(key.keyAttr, "label");
  // Compares addresses: the parameter must point to the one House descriptor, not to an equal
  // copy.
  EXPECT_EQ(key.memberParams[1].type, &House::_kelType);
  EXPECT_EQ(Room::_kelType.newEntityForDir, nullptr);
}

}  // namespace
}  // namespace Sample
