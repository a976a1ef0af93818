// A shared-memory table as an attribute of an entity, to be mounted by KelPelko::EntityManager:
//
//     #define STATUS_ATTRS(ATTR) ATTR(Table, 258, U64, Route, route, Route) ATTR(Function, 259,
//     routeControl)
//
//     class Status : public Kel::Entity {
//       KEL_ENTITY(Status, STATUS_ATTRS)
//       void handleParent(const Kel::Ptr<Kel::Entity>&) override { route_.handleParent(); }
//     };
//
// Pelko/Operations.h says what the key and value types provide. Reflection also needs a default
// constructor of the value.

#pragma once

#include "KelPelko/KelPelkoMap.h"
#include "platform/Kel/Kit.h"
#include "platform/Kel/Kit/Access.h"
#include "platform/KelPelko/EntityManager.h"
#include "platform/Zeeko/Zeeko.h"

namespace KelPelko {

/// The map of a Table attribute, with its counters of writes, removals and notifications.
template <class K, class V>
class Table : public KelPelkoMap<K, V> {
 public:
  template <class Owner, class... Callbacks>
  Table(const char* attribute, Owner* owner, Callbacks... callbacks)
      : isCount(Zeeko::write(Dravo::concat(attribute, "Is"))),
        delCount(Zeeko::write(Dravo::concat(attribute, "Del"))),
        notifyCount(Zeeko::write(Dravo::concat(attribute, "Notify"))) {
    this->entity(attribute, owner, callbacks...);
  }

  U64* const isCount;
  U64* const delCount;
  U64* const notifyCount;
};

/// Tells the notifiees to look at the whole collection.
inline void notifyWhole(const Kel::Notifier& owner, Kel::AttributeId id) {
  const Kel::Ptr<const Kel::Notifier> alive = &owner;
  owner.notifieeList()->doVisit([](Kel::NotifieeList::Member& member,
                                   const Kel::Change& change) { member.kelDeliver(change); },
                                {id, nullptr, true});
}

/// Reflection of a table. It has no `clear`, so that the entries outlast their entity.
template <class Owner, class K, class V, auto field, auto setter, auto remover>
constexpr Kel::AttrAccess tableAccess() {
  using namespace Kel::Kit;
  return {
      .get =
          [](const void* object, const void* key, void* out) {
            bool found;
            toRaw((self<Owner>(object).*field).safeLookup(fromRaw<K>(key), found), out);
            return found;
          },
      .set = setValue<Owner, V, setter>,
      .del = [](void* object, const void* key) { (self<Owner>(object).*remover)(fromRaw<K>(key)); },
      .nextKey =
          [](const void* object, const void* after, void* out) {
            const typename Table<K, V>::BaseIterator entries(&(self<Owner>(object).*field));
            V value(K{});
            if (!(after ? entries.next(fromRaw<K>(after), value) : entries.first(value))) {
              return false;
            }
            toRaw(value.key(), out);
            return true;
          },
      .size = [](const void* object) { return (self<Owner>(object).*field).members(); },
  };
}

}  // namespace KelPelko

// clang-format off

/// ATTR(Table, id, K, V, x, X): `x()` is the map, for lookups and iteration. `xIs(value)` writes and
/// notifies, `newX(value)` only writes, and `xCommit(key)` completes a direct write of `x_`.
/// `xDel(key)` returns the value removed, or the empty one. The handlers are those of a collection;
/// in keyshadow mode they tell of the writer's changes.
#define KEL_MEMBERS_Table(id, K, V, x, X)                                                          \
 private:                                                                                          \
  ::KelPelko::Table<K, V> x##_{#x, this, &KelSelf::x##Notify, &KelSelf::x##NotifyCollection,       \
                               &KelSelf::x##NotifyMountStatus};                                    \
 public:                                                                                           \
  const ::KelPelko::KelPelkoMap<K, V>& x() const { return x##_; }                                  \
  ::KelPelko::CollectionControl* x##Control() { return &x##_; }                                    \
  void new##X(const V& kelValue) { x##_.safeWrite(kelValue); }                                     \
  void x##Is(const V& kelValue) {                                                                  \
    ++*x##_.isCount;                                                                               \
    new##X(kelValue);                                                                              \
    x##Notify(kelValue.key());                                                                     \
  }                                                                                                \
  void x##Commit(K kelKey) {                                                                       \
    ++*x##_.isCount;                                                                               \
    x##_.directCommit();                                                                           \
    x##Notify(kelKey);                                                                             \
  }                                                                                                \
  V x##Del(K kelKey) {                                                                             \
    ++*x##_.delCount;                                                                              \
    const bool kelFound = x##_.safeRemove(kelKey);                                                 \
    V kelRemoved = kelFound ? x##_.removedValue() : ::Pelko::Ops<K, V>::defaultValue();            \
    if (kelFound) x##Notify(kelKey);                                                               \
    return kelRemoved;                                                                             \
  }                                                                                                \
  void x##DelAll() {                                                                               \
    const ::Kel::Ptr<const ::Kel::PtrInterface> kelAlive = this;                                   \
    for (::KelPelko::Table<K, V>::IteratorConst kelAt(&x##_); kelAt; ++kelAt) x##Del(kelAt.key()); \
  }                                                                                                \
  void x##Notify(const K& kelKey) {                                                                \
    ++*x##_.notifyCount;                                                                           \
    ::Kel::Kit::notify(this, id, kelKey);                                                          \
  }                                                                                                \
  void x##NotifyCollection() { ::KelPelko::notifyWhole(*this, id); }                               \
  void x##NotifyMountStatus() {}
#define KEL_SIGNAL_Table KEL_SIGNAL_Map
#define KEL_DESCRIBE_Table(id, K, V, x, X)                                                         \
  template collection<K, V, &::KelPelko::tableAccess<KelSelf, K, V, &KelSelf::x##_,                \
                                                     &KelSelf::x##Is, &KelSelf::x##Del>>(id, #x)

// clang-format on
