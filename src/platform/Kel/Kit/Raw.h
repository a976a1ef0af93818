// The raw form of a value: how it lies behind the untyped pointers of notifications and
// descriptors. Code that was not compiled against a type then has few forms to know.
//
//   a pointer, counted or not, to a counted object    Kel::Ptr<Kel::PtrInterface>
//   a Kel::Name                                       Kel::String
//   an enumeration of the kit                         U32
//   anything else                                     itself

#pragma once

#include <type_traits>
#include <typeinfo>

#include "runtime/PtrInterface.h"
#include "runtime/String.h"

namespace Kel::Kit {

template <class T>
struct PointeeOf {
  using type = void;
};
template <class T>
struct PointeeOf<Ptr<T>> {
  using type = T;
};
template <class T>
struct PointeeOf<T*> {
  using type = T;
};
/// void for what is no pointer.
template <class T>
using Pointee = typename PointeeOf<T>::type;

template <class T>
concept CountedPointer = std::is_base_of_v<PtrInterface, Pointee<T>>;

template <class T>
concept Enumeration = std::is_enum_v<T> && requires(T value) {
  kelEnumType(value);
};

template <class T>
using Raw = std::conditional_t<CountedPointer<T>, Ptr<PtrInterface>,
                               std::conditional_t<std::is_same_v<T, Name>, String,
                                                  std::conditional_t<Enumeration<T>, U32, T>>>;

[[noreturn, gnu::cold]] void throwWrongObject(const PtrInterface& object,
                                              const std::type_info& wanted);

/// Forgets whether an object is const; a descriptor or a handle remembers that.
template <class T>
Raw<T> toRaw(const T& value) {
  if constexpr (CountedPointer<T>) {
    return value ? const_cast<std::remove_const_t<Pointee<T>>*>(&*value) : nullptr;
  } else {
    return static_cast<Raw<T>>(value);
  }
}

template <class T>
void toRaw(const T& value, void* out) {
  *static_cast<Raw<T>*>(out) = toRaw(value);
}

/// Raises the type error for an object of another class.
template <class T>
T fromRaw(const void* raw) {
  const Raw<T>& value = *static_cast<const Raw<T>*>(raw);
  if constexpr (CountedPointer<T>) {
    auto* const object = dynamic_cast<Pointee<T>*>(value.get());
    if (value && !object) throwWrongObject(*value, typeid(Pointee<T>));
    return object;
  } else {
    return static_cast<T>(value);
  }
}

}  // namespace Kel::Kit
