// What the members that the kit mints do, collections aside.

#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/Kel/Kit/Raw.h"
#include "platform/Kel/Notifiee.h"
#include "runtime/Allocate.h"

namespace Kel::Kit {

/// How an attribute's value is passed and returned.
template <class T>
using Param = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

template <class Class, class Signature>
using Overload = Signature Class::*;

/// Whether the field changed. A NaN always counts as a change.
template <class T>
bool assign(T& field, const std::type_identity_t<T>& value) {
  if (field == value) return false;
  field = value;
  return true;
}

inline void notify(const Notifier* self, AttributeId id) {
  if (self->hasNotifiees()) self->kelNotify(id);
}

template <class Key>
void notify(const Notifier* self, AttributeId id, const Key& key) {
  if (!self->hasNotifiees()) return;
  // A copy, since a handler may remove the entry that `key` lies in.
  const Raw<Key> raw = toRaw(key);
  self->kelNotify(id, &raw);
}

template <class... Key>
void notify(const PtrInterface*, AttributeId, const Key&...) {}

template <class T>
class WritableNotifiee : public T::NotifieeConst {
 public:
  T* notifier() const { return const_cast<T*>(T::NotifieeConst::notifier()); }
};

/// Empties the collections and removes the owned objects that `type` declares, notifying each step.
void tearDown(const KelType& type, PtrInterface& object) noexcept;

/// Follows the attributes in their class, and so is destroyed just before them.
template <class T>
struct Teardown {
  ~Teardown() { tearDown(T::_kelType, object); }
  PtrInterface& object;
};

// Constructor arguments.

template <class Use, class... Values>
auto callWith(Use& use, const Values&... values) {
  return use(values...);
}

struct FirstArgument {
  template <class First, class... Rest>
  First operator()(const First& first, const Rest&...) const {
    return first;
  }
};

inline constexpr std::size_t kNoDifference = -1;

/// Offers `args` to the object's kelAdopt(), if it has one, which may take some of them over. Then
/// gives the index of the first that is not what the object holds.
template <class T, class... Args>
std::size_t firstDifference(T& object, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return kNoDifference;
  } else {
    if constexpr (requires { &T::kelAdopt; }) object.kelAdopt(args...);
    return object.kelWithArguments([&]<class... Held>(const Held&... held) {
      static_assert(sizeof...(Held) == sizeof...(Args),
                    "KEL_CONSTRUCTOR must name each of the constructor's parameters");
      std::size_t index = 0;
      const bool same = ((held == static_cast<Held>(args) && ++index) && ...);
      return same ? kNoDifference : index;
    });
  }
}

// Owned objects. An entity is its owner's child; anything else is switched off when it is let go.

void adopt(PtrInterface& owner, AttributeId id, PtrInterface& object);
void orphan(const PtrInterface& owner, PtrInterface& object);
void retire(PtrInterface& object);

template <class T>
void letGo(const PtrInterface& owner, Ptr<T> object) {
  if (!object) return;
  orphan(owner, *object);
  retire(*object);
}

template <class Owner, class T, class... Args>
Ptr<T> ownedIs(Owner& owner, AttributeId id, Ptr<T>& held, void (Owner::*changed)(),
               Args&&... args) {
  if (const Ptr<T> kept = held; kept && firstDifference(*kept, args...) == kNoDifference) {
    return kept;
  }
  if constexpr (requires { requires T::kelExclusive; }) letGo(owner, std::move(held));
  const Ptr<T> created = allocate<T>(std::forward<Args>(args)...);
  adopt(owner, id, *created);
  letGo(owner, std::exchange(held, created));
  (owner.*changed)();
  return created;
}

template <class T, class Owner>
Ptr<T> ownedDel(Owner& owner, Ptr<T>& held, void (Owner::*changed)()) {
  Ptr<T> removed = std::move(held);
  if (!removed) return nullptr;
  orphan(owner, *removed);
  (owner.*changed)();
  retire(*removed);
  return removed;
}

// Value types.

/// The first parameter lets the macro put a comma before every field.
template <class... Fields>
std::tuple<const Fields&...> tieFields(int, const Fields&... fields) {
  return {fields...};
}

template <class T>
concept Ordered = requires(const T& value) {
  value.kelFields() < value.kelFields();
};

template <class T>
bool isZero(const T& value) {
  return value == T();
}

}  // namespace Kel::Kit
