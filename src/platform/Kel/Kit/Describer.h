// Turns an attribute list into a constant descriptor. Only the source that defines a type
// instantiates any of this.

#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/Kel/Kit/Access.h"
#include "platform/Kel/Kit/ValueTypes.h"

namespace Kel::Kit {

struct AttrTable {
  /// The first parameter lets the macro put a comma before every entry.
  template <class... Attrs>
  static constexpr std::array<KelAttr, sizeof...(Attrs)> table(int, const Attrs&... attrs) {
    return {attrs...};
  }
};

/// One function for each kind of attribute of a type T.
template <class T>
class Describer : public AttrTable {
  using enum KelAttr::Flag;

 public:
  template <auto field, auto setter>
  static constexpr KelAttr value(AttributeId id, const char* name) {
    using V = FieldType<field>;
    return entry<V>(id, name, isValueParameter(name) ? kStored | kState | kFixed : kSettable,
                    {.get = getField<T, field>, .set = setValue<T, V, setter>});
  }

  template <auto field>
  static constexpr KelAttr argument(AttributeId id, const char* name) {
    return entry<FieldType<field>>(id, name, kStored | kFixed, {.get = getField<T, field>});
  }

  template <auto accessor>
  static constexpr KelAttr constant(AttributeId id, const char* name) {
    return entry<Result<accessor>>(id, name, kConstant | kFixed, {.get = getResult<T, accessor>});
  }

  template <auto accessor>
  static constexpr KelAttr derived(AttributeId id, const char* name) {
    return entry<Result<accessor>>(id, name, 0, {.get = getResult<T, accessor>});
  }

  template <auto member>
  static constexpr KelAttr function(AttributeId id, const char* name) {
    KelAttr attr = entry<Result<member>>(id, name, kFunction, {.call = callFunction<T, member>});
    attr.constFunction = Signature<decltype(member)>::kConst;
    return attr;
  }

  static constexpr KelAttr event(AttributeId id, const char* name) {
    return entry<void>(id, name, kNotifying, {});
  }

  template <auto accessor, auto setter, auto remover>
  static constexpr KelAttr input(AttributeId id, const char* name) {
    using V = Result<accessor>;
    return entry<V>(id, name, kSettable,
                    {.get = getResult<T, accessor>,
                     .set = setValue<T, V, setter>,
                     .del = [](void* object, const void*) { (self<T>(object).*remover)(); }});
  }

  template <auto field, class Is, class Del>
  static constexpr KelAttr owned(AttributeId id, const char* name, Is, Del) {
    using Held = Pointee<FieldType<field>>;
    KelAttr attr = entry<Held*>(id, name, kSettable | kInstantiating,
                                {.get = getField<T, field>,
                                 .call = instantiator<T, Held, Is>(),
                                 .del = [](void* object, const void*) { Del()(self<T>(object)); },
                                 .clear = [](void* object) { Del()(self<T>(object)); }});
    attr.memberParams = kParams<Held>.data();
    return attr;
  }

  /// The key is a member's first attribute.
  template <class Member, auto field, auto del, auto delAll, class Is>
  static constexpr KelAttr members(AttributeId id, const char* name, Is) {
    using K = MemberKey<Member>;
    AttrAccess access = collectionAccess<T, K, field, del, delAll>();
    access.get = getMember<T, K, field>;
    access.call = instantiator<T, Member, Is>();
    KelAttr attr = keyed<K, Member*>(id, name, kSettable | kInstantiating, access);
    attr.flags &= ~kNoKeyAttr;
    attr.memberParams = kParams<Member>.data();
    attr.keyAttr = attr.memberParams->name;
    return attr;
  }

  template <class K, class V, auto field, auto setter, auto del, auto delAll>
  static constexpr KelAttr values(AttributeId id, const char* name) {
    AttrAccess access = collectionAccess<T, K, field, del, delAll>();
    access.get = getValueAt<T, K, field>;
    access.set = setValueAt<T, K, V, setter>;
    return keyed<K, V>(id, name, kSettable, access);
  }

  template <class K, class V, auto... access>
  static constexpr KelAttr collection(AttributeId id, const char* name) {
    return keyed<K, V>(id, name, kStored | kState | kNotifying, {access()...});
  }

 private:
  static constexpr U32 kNotifying = std::is_base_of_v<Notifier, T> ? U32{kHandler} : 0;
  static constexpr U32 kSettable = kStored | kState | kSetter | kNotifying |
                                   (T::kelKind == KelType::kLoggedEntity ? U32{kLogged} : 0);

  /// A field that a value is constructed from. Reflection sets it only to build the value.
  static constexpr bool isValueParameter(std::string_view name) {
    if constexpr (requires { T::kelArgumentNames; }) {
      bool named = false;
      for (const char* argument : T::kelArgumentNames) named |= argument && argument == name;
      return named && T::kelKind == KelType::kValue;
    } else {
      return T::kelKind == KelType::kValue;
    }
  }

  template <class V>
  static constexpr KelAttr entry(AttributeId id, const char* name, U32 flags, AttrAccess access) {
    KelAttr attr = {.name = name,
                    .owner = &T::_kelType,
                    .id = id,
                    .flags = flags | kAttribute | kNoKeyAttr,
                    .constPointee = std::is_const_v<Pointee<V>>,
                    .access = access};
    if constexpr (!std::is_void_v<V>) attr.valueType = kelTypeOf<V>();
    if constexpr (CountedPointer<V>) attr.flags |= kCounted;
    return attr;
  }

  template <class K, class V>
  static constexpr KelAttr keyed(AttributeId id, const char* name, U32 flags, AttrAccess access) {
    KelAttr attr = entry<V>(id, name, flags | kCollection, access);
    attr.keyType = kelTypeOf<K>();
    return attr;
  }
};

template <class T>
inline constexpr auto kAttrs = T::template kelAttrs<Describer<T>>();

/// The nearest base that has a descriptor. A reactor's roots have none.
template <class T>
constexpr const KelType* baseOf() {
  if constexpr (std::is_same_v<T, Entity>) {
    return &ptrInterfaceType;
  } else if constexpr (std::is_same_v<typename T::KelBase, Reactor>) {
    return nullptr;
  } else {
    return kelTypeOf<typename T::KelBase>();
  }
}

/// An entity type with `static constexpr bool kelMemberOnly = true` is never a directory's entry.
template <class T>
constexpr KelType describeCounted(const char* name, std::span<const KelAttr> attrs, U32 kind) {
  KelType type = {.name = name,
                  .base = baseOf<T>(),
                  .attrs = attrs,
                  .params = kParams<T>.data(),
                  .sizeWord = KelType::sizeWordOf(sizeof(T)),
                  .kindWord = kind};
  if constexpr (kConstructible<T>) {
    type.genericIfFromCtorArgs = constructObject<T>;
    if constexpr (std::is_base_of_v<Entity, T> && std::is_same_v<Params<T>, Types<Name>>) {
      if (!requires { requires T::kelMemberOnly; }) type.newEntityForDir = newEntity<T>;
      if (kind == KelType::kLoggedEntity) type.newEntityForAttrLog = newEntity<T>;
    }
  }
  return type;
}

/// Those that KEL_CONSTRUCTOR names, or else every field.
template <class T>
constexpr auto valueParams() {
  if constexpr (requires { T::kelArgumentNames; }) {
    return kParams<T>;
  } else {
    std::array<KelParam, kAttrs<T>.size() + 1> params = {};
    std::size_t count = 0;
    for (const KelAttr& attr : kAttrs<T>) {
      if (attr.isStored()) params[count++] = {attr.name, attr.valueType};
    }
    return params;
  }
}

template <class T>
inline constexpr auto kValueParams = valueParams<T>();
template <class T>
inline constexpr ValueOps kValueOps = valueOpsOf<T>(parseFields, printFields);

template <class Fields>
inline constexpr bool kOneBuiltin = false;
template <BuiltinType Field>
inline constexpr bool kOneBuiltin<std::tuple<const Field&>> = true;

template <class T>
constexpr KelType describeValue(const char* name) {
  using Fields = decltype(std::declval<const T&>().kelFields());
  return {.name = name,
          .attrs = kAttrs<T>,
          .params = kValueParams<T>.data(),
          .genericIfFromCtorArgs = constructValue,
          .valueOps = &kValueOps<T>,
          .sizeWord = std::is_empty_v<T> ? KelType::kEmptySizeWord : KelType::sizeWordOf(sizeof(T)),
          .kindWord = kOneBuiltin<Fields> ? KelType::kSingleValue : KelType::kValue};
}

constexpr bool idsRise(std::span<const KelAttr> attrs) {
  for (std::size_t index = 1; index < attrs.size(); ++index) {
    if (attrs[index].id <= attrs[index - 1].id) return false;
  }
  return true;
}

template <class T>
constexpr KelType describe(const char* name) {
  static_assert(idsRise(kAttrs<T>), "attribute ids must rise from each entry to the next");
  if constexpr (T::kelKind == KelType::kValue) {
    return describeValue<T>(name);
  } else {
    return describeCounted<T>(name, kAttrs<T>, T::kelKind);
  }
}

template <class Descriptor>
struct EnumDescriber : AttrTable {
  static constexpr KelAttr enumerator(const char* name, U32 number) {
    return enumValue(&Descriptor::_kelType, name, number);
  }
};

template <class Descriptor>
inline constexpr auto kEnumerators = Descriptor::template kelAttrs<EnumDescriber<Descriptor>>();

}  // namespace Kel::Kit
