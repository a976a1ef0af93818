// Types that between them use every kind of attribute.

#pragma once

#include <string>
#include <vector>

#include "base/Text.h"
#include "platform/Kel/Kit.h"
#include "runtime/Exception.h"

namespace Sample {

/// What the samples' hooks and the tests' notifiees have seen since it was last taken.
inline std::vector<std::string> journal;
// Taking the journal also empties it, so two calls in one test divide its notes between them.
inline std::vector<std::string> seen() { return std::exchange(journal, {}); }
template <class... Values>
void note(const Values&... values) {
  // One call makes one entry: "+" and "a" become "+a".
  journal.push_back(Dravo::concat(values...));
}

// The values leave a gap, so a place in the list cannot stand in for a number: red is second but
// has 5.
#define SAMPLE_COLOUR_VALUES(VALUE) VALUE(plain, 0) VALUE(red, 5)
KEL_ENUM(Colour, SAMPLE_COLOUR_VALUES);

// Rows of different kinds have different shapes: a constant ends with its value, and a function
// has no type if the class declares it in full.
#define SAMPLE_FLOOR_ATTRS(ATTR)      \
  ATTR(Field, 2, U32, value, Value)   \
  ATTR(Constant, 3, U32, min, Min, 0) \
  ATTR(Constant, 4, U32, max, Max, 9) \
  ATTR(Function, 5, hash)

class Floor {
  KEL_VALUE_TYPE(Floor, SAMPLE_FLOOR_ATTRS)
  Floor() = default;
  explicit Floor(U32 value) : value_(value) {}
  U32 hash() const { return value_; }
};

#define SAMPLE_ADDRESS_ATTRS(ATTR)            \
  ATTR(Field, 2, Kel::String, street, Street) \
  ATTR(Field, 3, Floor, floor, Floor)         \
  ATTR(Field, 4, Colour, door, Door)

// The hash covers the street alone. Addresses that differ in floor or door share it, and equality
// has to separate them when they are keys of a map.
class Address {
  KEL_VALUE_TYPE(Address, SAMPLE_ADDRESS_ATTRS)
  U32 hash() const { return street_.hash(); }
};

#define SAMPLE_CONSTANTS_ATTRS(ATTR) ATTR(Constant, 2, Kel::String, motto, Motto, "home")

class Constants {
  KEL_VALUE_TYPE(Constants, SAMPLE_CONSTANTS_ATTRS)
};

class House;

#define SAMPLE_ROOM_ATTRS(ATTR) ATTR(Arg, 258, U16, area, Area)

class Room : public Kel::Entity, public Kel::HashMapMember {
  KEL_ENTITY(Room, SAMPLE_ROOM_ATTRS)
  KEL_CONSTRUCTOR(name, area)
  Room(Kel::Name name, U16 area) : Entity(std::move(name)), area_(area) {
    // The exception leaves the constructor, so a room without an area cannot come into being.
    if (area == 0) Kel::throwRangeException("no area");
  }
};

#define SAMPLE_KEY_ATTRS(ATTR)              \
  ATTR(Arg, 130, Kel::String, label, Label) \
  ATTR(Arg, 131, Kel::Ptr<House>, opens, Opens)

class Key : public Kel::PtrInterface, public Kel::HashMapMember {
  KEL_OBJECT(Key, SAMPLE_KEY_ATTRS)
  KEL_CONSTRUCTOR(label, opens)
  Key(Kel::String label, Kel::Ptr<House> opens);
};

class Alarm;

// A name at the end of the locked and stock rows is the member function that runs on a change, and
// the class has to supply it. For stock it receives the key. The last value in the heat row is its
// starting value.
#define SAMPLE_HOUSE_ATTRS(ATTR)                              \
  ATTR(Value, 258, double, heat, Heat, 20.0)                  \
  ATTR(Counter, 259, U32, visits, Visits)                     \
  ATTR(Effect, 260, bool, locked, Locked, handleLocked)       \
  ATTR(Value, 261, Colour, colour, Colour)                    \
  ATTR(Members, 262, Room, room, Room)                        \
  ATTR(Members, 263, Key, key, Key)                           \
  ATTR(Map, 264, Kel::String, U32, stock, Stock, handleStock) \
  ATTR(Map, 265, Address, Colour, neighbour, Neighbour)       \
  ATTR(Queue, 266, double, ring, Ring)                        \
  ATTR(Owned, 270, Room, shed, Shed)                          \
  ATTR(Owned, 271, Alarm, alarm, Alarm)                       \
  ATTR(Event, 272, knock, Knock)                              \
  ATTR(Value, 273, Kel::Ptr<Room>, favourite, Favourite)      \
  ATTR(Function, 274, warm, double(double))                   \
  ATTR(Function, 275, greeting)

class House : public Kel::Entity {
  KEL_ENTITY(House, SAMPLE_HOUSE_ATTRS)

  void warm() { warm(1); }
  // Returns the heat after the change. A new house starts at 20, so warm(1) gives 21, and the
  // overload without arguments does the same step but returns nothing.
  double warm(double by) { return heatIs(heat() + by), heat(); }
  Kel::String greeting(const Kel::Name& guest) const { return "Hello " + guest; }

 private:
  void handleLocked() { note("effect locked=", locked()); }
  void handleStock(const Kel::String& item) { note("effect stock ", item); }
};

// House's numbers end at 275, and this one must stay clear of them because a villa has both sets.
#define SAMPLE_VILLA_ATTRS(ATTR) ATTR(Value, 386, bool, pool, Pool)

class Villa : public House {
  KEL_ENTITY(Villa, SAMPLE_VILLA_ATTRS)
};

// Three inputs take the same kind of house and share handleHeat, but eager and quiet state their
// own replay rule. The handler for room gets the key, while the one for any key of stock gets
// none. backup lets an alarm own another alarm.
#define SAMPLE_ALARM_ATTRS(ATTR)                                                                   \
  ATTR(Input, 130, const House, house, House,                                                      \
       KEL_ON(Heat, handleHeat) KEL_ON_KEY(Room, handleRoom) KEL_ON(RoomkelImmediate, handleRooms) \
           KEL_ON_ANY_KEY(Stock, handleStock))                                                     \
  ATTR(Value, 131, U32, volume, Volume)                                                            \
  ATTR(Input, 132, const House, eager, Eager, KEL_ON(Heat, handleHeat) KEL_REPLAY(Always))         \
  ATTR(Input, 133, const House, quiet, Quiet, KEL_ON(Heat, handleHeat) KEL_REPLAY(Never))          \
  ATTR(Owned, 134, Alarm, backup, Backup)

// The constructor sets the volume before it attaches the house, so a handler called from there
// finds it in place. During that call handleHeat is this class's version, even if a derived class
// overrides it.
class Alarm : public Kel::Reactor {
  KEL_REACTOR(Alarm, SAMPLE_ALARM_ATTRS)
  KEL_CONSTRUCTOR(house, volume)

  Alarm(const Kel::Ptr<const House>& house, U32 volume) : volume_(volume) { houseIs(house); }
  // Has the constructor's parameters but takes over the volume alone and leaves the house as it
  // is.
  void kelAdopt(const Kel::Ptr<const House>&, U32 volume) { volumeIs(volume); }

  virtual void handleHeat() { note("heat"); }
  void handleRoom(const Kel::Name& name) { note("room ", name); }
  void handleRooms() { note("rooms"); }
  void handleStock() { note("stock"); }
};

// The house stands alone, without a parent, until a test puts it into a directory.
inline Kel::Ptr<House> house(const char* name = "house") { return Kel::allocate<House>(name); }

}  // namespace Sample
