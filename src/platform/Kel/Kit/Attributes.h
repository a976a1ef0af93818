// The kinds of attribute that a type's list may hold. An entry is ATTR(Kind, id, ...); `x` is the
// attribute's name, `X` the same with a capital, and `x_` its private field. A C++ type with a
// comma in it needs an alias. In a type that cannot be watched, the setters notify nobody.
//
// An object that ends removes what it holds and notifies each removal. It runs no `effect` then,
// because the members written by hand are gone already.
//
// These macros only mint names. What the members do is in Operations.h and Collections.h, and what
// reflection knows of them in Describer.h. Each kind has three:
//
//   KEL_MEMBERS_<Kind>    its members of the type
//   KEL_SIGNAL_<Kind>     whether it has a single handler, those of a collection, or none
//   KEL_DESCRIBE_<Kind>   its entry in the attribute table

#pragma once

#include "platform/Kel/Kit/Collections.h"
#include "platform/Kel/Kit/Operations.h"

// The formatter cannot follow access specifiers and case labels through these macros.
// clang-format off

/// ATTR(Value, id, T, x, X [, default]): `x()`, `xIs(value)`, which notifies a change, `onX()`.
#define KEL_MEMBERS_Value(id, T, x, X, ...)                                                        \
  KEL_MEMBERS_Custom(id, T, x, X, __VA_ARGS__)                                                     \
  void x##Is(::Kel::Kit::Param<T> kelValue) {                                                      \
    if (::Kel::Kit::assign(x##_, kelValue)) x##Notify();                                           \
  }
#define KEL_SIGNAL_Value(SINGLE, KEYED, id, T, x, X, ...) SINGLE(id, X)
#define KEL_DESCRIBE_Value(id, T, x, ...) template value<&KelSelf::x##_, &KelSelf::x##Is>(id, #x)

/// ATTR(Counter, id, T, x, X): a Value with `xInc(delta)`, which wraps and returns the new value.
#define KEL_MEMBERS_Counter(id, T, x, X)                                                           \
  KEL_MEMBERS_Value(id, T, x, X)                                                                   \
  T x##Inc(T kelDelta = 1) {                                                                       \
    const T kelSum = x##_ + kelDelta;                                                              \
    x##Is(kelSum);                                                                                 \
    return kelSum;                                                                                 \
  }
#define KEL_SIGNAL_Counter KEL_SIGNAL_Value
#define KEL_DESCRIBE_Counter KEL_DESCRIBE_Value

/// ATTR(Effect, id, T, x, X, effect [, default]): a Value whose setter calls the member function
/// `effect()` between storing and notifying.
#define KEL_MEMBERS_Effect(id, T, x, X, effect, ...)                                               \
  KEL_MEMBERS_Custom(id, T, x, X, __VA_ARGS__)                                                     \
  void x##Is(::Kel::Kit::Param<T> kelValue) {                                                      \
    if (::Kel::Kit::assign(x##_, kelValue)) x##Changed();                                          \
  }                                                                                                \
  KEL_CHANGED_(x, effect)
#define KEL_SIGNAL_Effect KEL_SIGNAL_Value
#define KEL_DESCRIBE_Effect KEL_DESCRIBE_Value

/// ATTR(Custom, id, T, x, X [, default]): a Value whose `xIs` is declared and written by hand, from
/// `x_` and `xNotify()`.
#define KEL_MEMBERS_Custom(id, T, x, X, ...)                                                       \
  KEL_STORED_(T, x, __VA_ARGS__)                                                                   \
  KEL_MEMBERS_Event(id, x, X)
#define KEL_SIGNAL_Custom KEL_SIGNAL_Value
#define KEL_DESCRIBE_Custom KEL_DESCRIBE_Value

/// ATTR(Arg, id, T, x, X): `x()` alone. The constructor sets `x_`, for good.
#define KEL_MEMBERS_Arg(id, T, x, X) KEL_STORED_(T, x)
#define KEL_SIGNAL_Arg(...)
#define KEL_DESCRIBE_Arg(id, T, x, X) template argument<&KelSelf::x##_>(id, #x)

/// ATTR(Field, id, T, x, X): the stored attribute of a value type, with `x()` and `xIs(value)`.
#define KEL_MEMBERS_Field(id, T, x, X)                                                             \
  KEL_STORED_(T, x)                                                                                \
  void x##Is(::Kel::Kit::Param<T> kelValue) { x##_ = kelValue; }
#define KEL_DESCRIBE_Field KEL_DESCRIBE_Value

/// ATTR(Constant, id, T, x, X, value): a static `x()`.
#define KEL_MEMBERS_Constant(id, T, x, X, ...)                                                     \
 public:                                                                                           \
  static T x() { return __VA_ARGS__; }
#define KEL_SIGNAL_Constant(...)
#define KEL_DESCRIBE_Constant(id, T, x, ...) template constant<&KelSelf::x>(id, #x)

/// ATTR(Derived, id, x): makes a hand-written accessor `x()` known to reflection.
#define KEL_MEMBERS_Derived(id, x)
#define KEL_SIGNAL_Derived(...)
#define KEL_DESCRIBE_Derived(id, x) template derived<&KelSelf::x>(id, #x)

/// ATTR(Function, id, f [, signature]): makes a hand-written member function known to reflection.
/// The signature, such as `void(const Kel::String&)`, picks one of several overloads.
#define KEL_MEMBERS_Function(...)
#define KEL_SIGNAL_Function(...)
#define KEL_DESCRIBE_Function(id, f, ...)                                                          \
  template function<                                                                               \
      __VA_OPT__(static_cast<::Kel::Kit::Overload<KelSelf, __VA_ARGS__>>)(&KelSelf::f)>(id, #f)

/// ATTR(Event, id, x, X): no value, only `xNotify()` and `onX()`.
#define KEL_MEMBERS_Event(id, x, X)                                                                \
 public:                                                                                           \
  void x##Notify() const { ::Kel::Kit::notify(this, id); }
#define KEL_SIGNAL_Event(SINGLE, KEYED, id, x, X) SINGLE(id, X)
#define KEL_DESCRIBE_Event(id, x, X) event(id, #x)

/// ATTR(Owned, id, T, x, X [, effect]): an object that the owner creates. `x()`, `xDel()`, `onX()`,
/// and `xIs(constructor arguments)`, which keeps the held object if it was made with the same ones
/// and otherwise replaces it. T may be incomplete wherever these two are not called. The old object
/// goes after the new one is made, unless T has `static constexpr bool kelExclusive = true`.
#define KEL_MEMBERS_Owned(id, T, x, X, ...)                                                        \
 private:                                                                                          \
  ::Kel::Ptr<T> x##_;                                                                              \
 public:                                                                                           \
  const ::Kel::Ptr<T>& x() const { return x##_; }                                                  \
  template <class... KelArgs>                                                                      \
  ::Kel::Ptr<T> x##Is(KelArgs&&... kelArgs) {                                                      \
    return ::Kel::Kit::ownedIs(*this, id, x##_, &KelSelf::x##Changed,                              \
                               std::forward<KelArgs>(kelArgs)...);                                 \
  }                                                                                                \
  template <class KelHeld = T>                                                                     \
  ::Kel::Ptr<KelHeld> x##Del() {                                                                   \
    return ::Kel::Kit::ownedDel<KelHeld>(*this, x##_, &KelSelf::x##Changed);                       \
  }                                                                                                \
  KEL_MEMBERS_Event(id, x, X)                                                                      \
  KEL_CHANGED_(x, __VA_ARGS__)
#define KEL_SIGNAL_Owned KEL_SIGNAL_Value
#define KEL_DESCRIBE_Owned(id, T, x, ...)                                                          \
  template owned<&KelSelf::x##_>(id, #x, KEL_CALLER_(x##Is), KEL_CALLER_(x##Del))

/// ATTR(Members, id, T, x, X): objects that the owner creates, keyed by their first constructor
/// argument. T also derives from Kel::HashMapMember. `x()`, `x(key)`, `xDel(key)`, `xDelAll()`, and
/// `xIs(constructor arguments)`, which gets or creates, and raises the name-in-use error if the
/// key's member was made with other arguments.
#define KEL_MEMBERS_Members(id, T, x, X)                                                           \
  KEL_KEYED_(id, ::Kel::Kit::MemberKey<T>, ::Kel::Kit::MemberMap<T>, x)                            \
  T* x(const ::Kel::Kit::MemberKey<T>& kelKey) const { return x##_[kelKey]; }                      \
  template <class... KelArgs>                                                                      \
  ::Kel::Ptr<T> x##Is(const ::Kel::Kit::MemberKey<T>& kelKey, KelArgs&&... kelArgs) {              \
    return ::Kel::Kit::memberIs(*this, id, x##_, kelKey, std::forward<KelArgs>(kelArgs)...);       \
  }                                                                                                \
  ::Kel::Ptr<T> x##Del(::Kel::Kit::MemberKey<T> kelKey) {                                          \
    return ::Kel::Kit::memberDel(*this, id, x##_, kelKey);                                         \
  }
#define KEL_SIGNAL_Members(SINGLE, KEYED, id, T, x, X) KEYED(id, ::Kel::Kit::MemberKey<T>, X)
#define KEL_DESCRIBE_Members(id, T, x, X)                                                          \
  template members<T, &KelSelf::x##_, &KelSelf::x##Del, &KelSelf::x##DelAll>(                      \
      id, #x, KEL_CALLER_(x##Is))

/// ATTR(Map, id, K, V, x, X [, effect]): plain values by key. `x()`, `xHas(key)`, `x(key)` (the zero
/// value for an absent key), `xIs(key, value)`, `xDel(key)` and `xDelAll()`. The member function
/// `effect(key)` is called between a change and its notification.
#define KEL_MEMBERS_Map(id, K, V, x, X, ...)                                                       \
 public:                                                                                           \
  using X##Map = ::Kel::HashMap2018<K, V>;                                                         \
  KEL_VALUES_(id, K, V, X##Map, x, __VA_ARGS__)
#define KEL_SIGNAL_Map(SINGLE, KEYED, id, K, V, x, X, ...) KEYED(id, K, X)
#define KEL_DESCRIBE_Map(id, K, V, x, ...)                                                         \
  template values<K, V, &KelSelf::x##_,                                                            \
                  static_cast<void (KelSelf::*)(K, ::Kel::Kit::Param<V>)>(&KelSelf::x##Is),        \
                  &KelSelf::x##Del, &KelSelf::x##DelAll>(id, #x)

/// ATTR(Queue, id, V, x, X): a Map from a rising position, oldest first, with `xEnq(value)`.
#define KEL_MEMBERS_Queue(id, V, x, X)                                                             \
  KEL_VALUES_(id, U32, V, ::Kel::Kit::Queue<V>, x)                                                 \
 public:                                                                                           \
  void x##Enq(::Kel::Kit::Param<V> kelValue) { x##Is(x##_.nextKey(), kelValue); }
#define KEL_SIGNAL_Queue(SINGLE, KEYED, id, V, x, X) KEYED(id, U32, X)
#define KEL_DESCRIBE_Queue(id, V, x, X) KEL_DESCRIBE_Map(id, U32, V, x)

/// ATTR(Collection, id, K, V, x, X [, access]): a collection that is kept and changed by hand. It
/// gets the handlers, `xNotify(key)`, and `xNotify()` for the whole. `access` is a constexpr static
/// member function that returns the Kel::AttrAccess for reflection.
#define KEL_MEMBERS_Collection(id, K, V, x, X, ...)                                                \
  KEL_MEMBERS_Event(id, x, X)                                                                      \
  void x##Notify(const K& kelKey) const { ::Kel::Kit::notify(this, id, kelKey); }
#define KEL_SIGNAL_Collection KEL_SIGNAL_Map
#define KEL_DESCRIBE_Collection(id, K, V, x, X, ...)                                               \
  template collection<K, V __VA_OPT__(, &__VA_ARGS__)>(id, #x)

/// ATTR(Input, id, T, x, X, routes): an object that a reactor watches, through the notifiee `x_` of
/// the nested class KelX. `x()`, `xIs(object)`, `xDel()`. The routes follow each other without
/// commas.
#define KEL_MEMBERS_Input(id, T, x, X, ...)                                                        \
  KEL_MEMBERS_CustomInput(id, T, x, X, __VA_ARGS__)                                                \
  void x##Is(const ::Kel::Ptr<T>& kelInput) { x##_.watchedIs(kelInput); }                          \
  ::Kel::Ptr<T> x##Del() { return x##_.watchedDel(); }
#define KEL_DESCRIBE_Input(id, T, x, ...)                                                          \
  template input<&KelSelf::x, &KelSelf::x##Is, &KelSelf::x##Del>(id, #x)

/// ATTR(CustomInput, id, T, x, X, routes): an Input whose `xIs` and `xDel` are declared and written
/// by hand, from `x_.watchedIs(object)` and `x_.watchedDel()`; so that they can be virtual.
#define KEL_MEMBERS_CustomInput(id, T, x, X, ...)                                                  \
 protected:                                                                                        \
  class Kel##X final : public ::Kel::Watcher<KelSelf, T> {                                         \
    using Watcher::Watcher;                                                                        \
    __VA_ARGS__                                                                                    \
  };                                                                                               \
  Kel##X x##_{this};                                                                               \
 public:                                                                                           \
  ::Kel::Ptr<T> x() const { return x##_.watched(); }
#define KEL_DESCRIBE_CustomInput KEL_DESCRIBE_Input

/// A route: a change of the input's attribute X calls the reactor's `handler()`. For a collection,
/// KEL_ON(XkelImmediate, handler) is the route that a replay takes.
#define KEL_ON(X, handler) void on##X() override { reactor().handler(); }
/// A route: a change at one key of the input's collection X calls `handler(key)`.
#define KEL_ON_KEY(X, handler) void on##X(const Kel##X##Key& key) override { reactor().handler(key); }
/// The same for a `handler()` that has no use for the key.
#define KEL_ON_ANY_KEY(X, handler) void on##X(const Kel##X##Key&) override { reactor().handler(); }
/// Among the routes: when binding the input runs them. The default is Kel::Replay::OnRebind.
#define KEL_REPLAY(when) ::Kel::Replay replay() const override { return ::Kel::Replay::when; }

// Members that several kinds share.

#define KEL_STORED_(T, x, ...)                                                                     \
 private:                                                                                          \
  T x##_{__VA_ARGS__};                                                                             \
 public:                                                                                           \
  ::Kel::Kit::Param<T> x() const { return x##_; }

#define KEL_CHANGED_(x, ...)                                                                       \
 private:                                                                                          \
  void x##Changed() {                                                                              \
    const ::Kel::Ptr<const ::Kel::PtrInterface> kelAlive = this;                                   \
    __VA_OPT__(if (!kelDisposing()) __VA_ARGS__();)                                                \
    x##Notify();                                                                                   \
  }

#define KEL_KEYED_(id, K, Storage, x)                                                              \
 private:                                                                                          \
  Storage x##_;                                                                                    \
 public:                                                                                           \
  const Storage& x() const { return x##_; }                                                        \
  void x##Notify(const K& kelKey) const { ::Kel::Kit::notify(this, id, kelKey); }                  \
  void x##DelAll() { ::Kel::Kit::delAll<K>(*this, x##_, &KelSelf::x##Del); }

#define KEL_VALUES_(id, K, V, Storage, x, ...)                                                     \
  KEL_KEYED_(id, K, Storage, x)                                                                    \
  bool x##Has(const K& kelKey) const { return x##_.find(kelKey) != nullptr; }                      \
  V x(const K& kelKey) const { return ::Kel::Kit::valueAt<V>(x##_, kelKey); }                      \
  void x##Is(K kelKey, ::Kel::Kit::Param<V> kelValue) {                                            \
    if (::Kel::Kit::valueIs(x##_, kelKey, kelValue)) x##Changed(kelKey);                           \
  }                                                                                                \
  V x##Del(K kelKey) { return ::Kel::Kit::valueDel<V>(*this, x##_, kelKey, &KelSelf::x##Changed); } \
 private:                                                                                          \
  void x##Changed(const K& kelKey) {                                                               \
    const ::Kel::Ptr<const ::Kel::PtrInterface> kelAlive = this;                                   \
    __VA_OPT__(if (!kelDisposing()) __VA_ARGS__(kelKey);)                                          \
    x##Notify(kelKey);                                                                             \
  }

#define KEL_CALLER_(member)                                                                        \
  [](auto& kelSelf, auto&... kelArgs) { return kelSelf.member(kelArgs...); }

// The passes over a list.

#define KEL_MEMBERS_(Kind, ...) KEL_MEMBERS_##Kind(__VA_ARGS__)
#define KEL_DESCRIBE_(Kind, ...) , KelDescriber::KEL_DESCRIBE_##Kind(__VA_ARGS__)

#define KEL_HANDLERS_(Kind, ...) KEL_SIGNAL_##Kind(KEL_HANDLER_, KEL_KEYED_HANDLERS_, __VA_ARGS__)
#define KEL_HANDLER_(id, X) virtual void on##X() {}
#define KEL_KEYED_HANDLERS_(id, K, X)                                                              \
  using Kel##X##Key = K;                                                                           \
  virtual void on##X(const K&) {}                                                                  \
  virtual void on##X##kelImmediate() {}                                                            \
  virtual void on##X() {}

#define KEL_ROUTE_(Kind, ...) KEL_SIGNAL_##Kind(KEL_CASE_, KEL_KEYED_CASE_, __VA_ARGS__)
#define KEL_CASE_(id, X) case id: return on##X();
#define KEL_KEYED_CASE_(id, K, X)                                                                  \
  case id:                                                                                         \
    if (kelChange.key) return on##X(::Kel::Kit::fromRaw<K>(kelChange.key));                        \
    return kelChange.replay ? on##X##kelImmediate() : on##X();

// A value type may have only these kinds.
#define KEL_FIELD_(Kind, ...) KEL_FIELD_##Kind(__VA_ARGS__)
#define KEL_FIELD_Field(id, T, x, X) , x##_
#define KEL_FIELD_Constant(...)
#define KEL_FIELD_Derived(...)
#define KEL_FIELD_Function(...)

// clang-format on
