// The functions behind a descriptor's pointers: each converts untyped arguments and calls a member.

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/Kel/Builtin.h"
#include "platform/Kel/Kit/Collections.h"

namespace Kel::Kit {

template <class... T>
struct Types {};

template <class Pointer>
struct Signature;
template <class R, class... Args, bool kNoexcept>
struct Signature<R (*)(Args...) noexcept(kNoexcept)> {
  using Result = std::decay_t<R>;
  using Params = Types<std::decay_t<Args>...>;
  static constexpr bool kConst = true;
};
template <class R, class Class, class... Args, bool kNoexcept>
struct Signature<R (Class::*)(Args...) const noexcept(kNoexcept)> : Signature<R (*)(Args...)> {};
template <class R, class Class, class... Args, bool kNoexcept>
struct Signature<R (Class::*)(Args...) noexcept(kNoexcept)> : Signature<R (*)(Args...)> {
  static constexpr bool kConst = false;
};

template <auto function>
using Result = typename Signature<decltype(function)>::Result;

template <class V, class Class>
V fieldTypeOf(V Class::*);
template <auto field>
using FieldType = decltype(fieldTypeOf(field));

/// The T that an operation's `object` stands for.
template <class T>
T& self(const void* object) {
  using Root = std::conditional_t<std::is_base_of_v<PtrInterface, T>, PtrInterface, T>;
  return static_cast<T&>(*static_cast<Root*>(const_cast<void*>(object)));
}

/// Calls a member function, static or not.
template <auto function, class T, class... Args>
decltype(auto) invoke(T& object, Args&... args) {
  if constexpr (std::is_member_pointer_v<decltype(function)>) {
    return (object.*function)(args...);
  } else {
    return function(args...);
  }
}

// Single values.

template <class T, auto field>
bool getField(const void* object, const void*, void* out) {
  toRaw(self<T>(object).*field, out);
  return true;
}

template <class T, auto accessor>
bool getResult(const void* object, const void*, void* out) {
  toRaw(invoke<accessor>(self<T>(object)), out);
  return true;
}

template <class T, class V, auto setter>
void setValue(void* object, const void*, const void* value) {
  (self<T>(object).*setter)(fromRaw<V>(value));
}

// Collections.

template <class T, class K, auto field>
bool getMember(const void* object, const void* key, void* out) {
  auto* const member = (self<T>(object).*field)[fromRaw<K>(key)];
  toRaw(member, out);
  return member != nullptr;
}

template <class T, class K, auto field>
bool getValueAt(const void* object, const void* key, void* out) {
  const auto* const value = (self<T>(object).*field).find(fromRaw<K>(key));
  if (value) toRaw(*value, out);
  return value != nullptr;
}

template <class T, class K, class V, auto setter>
void setValueAt(void* object, const void* key, const void* value) {
  (self<T>(object).*setter)(fromRaw<K>(key), fromRaw<V>(value));
}

/// All but `get`, `set` and `call`.
template <class T, class K, auto field, auto del, auto delAll>
constexpr AttrAccess collectionAccess() {
  return {
      .del = [](void* object, const void* key) { (self<T>(object).*del)(fromRaw<K>(key)); },
      .clear = [](void* object) { (self<T>(object).*delAll)(); },
      .nextKey =
          [](const void* object, const void* after, void* out) {
            const auto& collection = self<T>(object).*field;
            const std::optional<K> next =
                after ? keyAfter(collection, fromRaw<K>(after)) : firstKey<K>(collection);
            if (next) toRaw(*next, out);
            return next.has_value();
          },
      .size = [](const void* object) -> U32 { return (self<T>(object).*field).size(); },
      .version = [](const void* object) -> U32 { return (self<T>(object).*field).version(); },
  };
}

// Calls.

/// Converts every argument, calls `function` with them, and wraps its result.
template <class... Params, class Function>
Ptr<GenericIf> callUnwrapped(Types<Params...>, Arguments arguments, Function function) {
  checkArguments(arguments, sizeof...(Params));
  [[maybe_unused]] auto argument = arguments.begin();
  std::tuple<Params...> values{unwrap<Params>(**argument++)...};
  if constexpr (std::is_void_v<decltype(std::apply(function, values))>) {
    std::apply(function, values);
    return nullptr;
  } else {
    return wrap(std::apply(function, values));
  }
}

template <class T, auto member>
Ptr<GenericIf> callFunction(void* object, Arguments arguments) {
  return callUnwrapped(
      typename Signature<decltype(member)>::Params(), arguments,
      [object](auto&... args) { return invoke<member>(self<T>(object), args...); });
}

// Construction.

struct TypesOfArguments {
  template <class... Args>
  Types<Args...> operator()(const Args&...) const {
    return {};
  }
};

template <class T>
auto paramTypes() {
  if constexpr (requires { T::kelArgumentNames; }) {
    return decltype(std::declval<const T&>().kelWithArguments(TypesOfArguments()))();
  } else {
    return Types<>();
  }
}

/// The types of the constructor's parameters.
template <class T>
using Params = decltype(paramTypes<T>());

template <class T, class... P>
constexpr std::array<KelParam, sizeof...(P) + 1> paramList(Types<P...>) {
  if constexpr (sizeof...(P) == 0) {
    return {};
  } else {
    const char* const* name = T::kelArgumentNames;
    return {KelParam{*name++, kelTypeOf<P>()}..., KelParam()};
  }
}

template <class T>
inline constexpr auto kParams = paramList<T>(Params<T>());

template <class T, class = Params<T>>
inline constexpr bool kConstructible = false;
template <class T, class... P>
inline constexpr bool kConstructible<T, Types<P...>> = std::is_constructible_v<T, P&...>;

template <class T>
Ptr<GenericIf> constructObject(const KelType&, Arguments arguments) {
  return callUnwrapped(Params<T>(), arguments, [](auto&... args) { return allocate<T>(args...); });
}

template <class T>
Ptr<Entity> newEntity(const Name& name) {
  return allocate<T>(name);
}

/// The `call` of an attribute of T whose setter, which an `Is` calls, creates a Held.
template <class T, class Held, class Is>
constexpr decltype(AttrAccess::call) instantiator() {
  if constexpr (kConstructible<Held>) {
    return [](void* object, Arguments arguments) {
      return callUnwrapped(Params<Held>(), arguments,
                           [object](auto&... args) { return Is()(self<T>(object), args...); });
    };
  } else {
    return nullptr;
  }
}

}  // namespace Kel::Kit
