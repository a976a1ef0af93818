// From a C++ type to its descriptor, and between typed values and reflection handles.

#pragma once

#include <concepts>
#include <string_view>
#include <type_traits>

#include "platform/Kel/GenericIf.h"
#include "platform/Kel/Kit/Raw.h"
#include "platform/Kel/Strep.h"
#include "runtime/Allocate.h"

namespace Kel {

template <class T, class... Candidates>
concept OneOf = (std::same_as<T, Candidates> || ...);

template <class T>
concept BuiltinType =
    OneOf<T, bool, U8, U16, U32, U64, S8, S16, S32, S64, float, double, String, Name>;

/// Holds the descriptor of a built-in type.
template <BuiltinType T>
struct Builtin {
  static const KelType _kelType;
};

#define KEL_BUILTIN_TYPES(TYPE) \
  TYPE(bool, Bool)              \
  TYPE(U8, U8)                  \
  TYPE(U16, U16)                \
  TYPE(U32, U32)                \
  TYPE(U64, U64)                \
  TYPE(S8, S8)                  \
  TYPE(S16, S16)                \
  TYPE(S32, S32)                \
  TYPE(S64, S64)                \
  TYPE(float, Float)            \
  TYPE(double, Double)          \
  TYPE(Kel::String, String)     \
  TYPE(Kel::Name, String)

#define KEL_DECLARE_BUILTIN(T, form) \
  template <>                        \
  const KelType Builtin<T>::_kelType;
KEL_BUILTIN_TYPES(KEL_DECLARE_BUILTIN)
#undef KEL_DECLARE_BUILTIN

namespace Kit {

template <class T>
const T& as(const void* raw) {
  return *static_cast<const T*>(raw);
}

/// Whichever operations a T has, with the given ones for its text form.
template <class T>
constexpr ValueOps valueOpsOf(decltype(ValueOps::parse) parse, decltype(ValueOps::print) print) {
  ValueOps ops = {.print = print, .parse = parse};
  ops.clone = [](const void* value) -> void* { return value ? new T(as<T>(value)) : new T(); };
  ops.destroy = [](void* value) { delete static_cast<T*>(value); };
  if constexpr (requires(const T& value) { value == value; }) {
    ops.equal = [](const void* left, const void* right) { return as<T>(left) == as<T>(right); };
  }
  if constexpr (requires(const T& value) { value < value; }) {
    ops.less = [](const void* left, const void* right) { return as<T>(left) < as<T>(right); };
  }
  if constexpr (requires(const T& value) { value.hash(); }) {
    ops.hash = [](const void* value) -> U32 { return as<T>(value).hash(); };
  }
  return ops;
}

/// The type's name if the value has no text form.
template <class T>
String printPlain(const KelType& type, const void* raw) {
  const T& value = as<T>(raw);
  if constexpr (requires { valueToStrep(value); }) {
    return valueToStrep(value);
  } else {
    return type.name;
  }
}

/// Stands for a type that was not declared with the kit. Reflection can carry such a value from one
/// attribute or function to another, but cannot look into it.
template <class T>
struct Opaque {
  static constexpr ValueOps kOps = valueOpsOf<T>(nullptr, printPlain<T>);
  static constexpr KelType _kelType = {.name = "opaque value",
                                       .valueOps = &kOps,
                                       .sizeWord = KelType::sizeWordOf(sizeof(T)),
                                       .kindWord = KelType::kValue};
};

}  // namespace Kit

/// The descriptor of a T, or for a pointer to a counted object that of its class.
template <class T>
constexpr const KelType* kelTypeOf() {
  if constexpr (Kit::CountedPointer<T>) {
    return kelTypeOf<std::remove_const_t<Kit::Pointee<T>>>();
  } else if constexpr (BuiltinType<T>) {
    return &Builtin<T>::_kelType;
  } else if constexpr (Kit::Enumeration<T>) {
    return kelEnumType(T());
  } else if constexpr (requires { &T::_kelType; }) {
    return &T::_kelType;
  } else if constexpr (std::is_base_of_v<PtrInterface, T>) {
    return &ptrInterfaceType;
  } else {
    return &Kit::Opaque<T>::_kelType;
  }
}

/// A handle on a copy of `value`; a const one for a pointer to a const object.
template <class T>
Ptr<GenericIf> wrap(const T& value) {
  const Kit::Raw<T> raw = Kit::toRaw(value);
  return allocate<GenericIf>(*kelTypeOf<T>(), &raw,
                             Kit::CountedPointer<T> && std::is_const_v<Kit::Pointee<T>>);
}

/// Raises the type error unless the handle holds a T.
template <class T>
T unwrap(const GenericIf& handle) {
  return Kit::fromRaw<T>(handle.voidPtrIs(*kelTypeOf<T>(), !std::is_const_v<Kit::Pointee<T>>));
}

/// The inverse of valueToStrep(). Raises the range error unless all of `text` is the form of a T.
template <class T>
T strepToValue(const String& text) {
  Kit::Raw<T> raw{};
  parseWhole(*kelTypeOf<T>(), text, &raw);
  return Kit::fromRaw<T>(&raw);
}

}  // namespace Kel
