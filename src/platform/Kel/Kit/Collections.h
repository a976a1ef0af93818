// What the members that the kit mints for a collection do.

#pragma once

#include <optional>
#include <utility>

#include "platform/Kel/Kit/Operations.h"
#include "platform/Kel/Strep.h"
#include "runtime/HashMap.h"
#include "runtime/HashMap2018.h"
#include "runtime/LinkQueue.h"

namespace Kel::Kit {

template <class T>
using MemberKey = std::decay_t<decltype(HashMapTraits<T>::key(std::declval<const T&>()))>;
template <class T>
using MemberMap = HashMap<T, MemberKey<T>>;
template <class V>
using Queue = LinkQueue<U32, V>;

/// The key of a member, or of a node of plain values.
template <class Key, class Element>
Key keyOf(const Element& element) {
  if constexpr (std::is_base_of_v<HashMapMember, Element>) {
    return HashMapTraits<Element>::key(element);
  } else {
    return element.key;
  }
}

template <class Key, class Iterator>
Key keyAt(const Iterator& iterator) {
  return keyOf<Key>(*iterator.operator->());
}

template <class Key, class Collection>
std::optional<Key> firstKey(const Collection& collection) {
  const auto first = collection.begin();
  return first ? std::optional(keyAt<Key>(first)) : std::nullopt;
}

template <class Key, class Collection>
std::optional<Key> keyAfter(const Collection& collection, const Key& key) {
  const auto* const next = collection.firstAfter(key);
  return next ? std::optional(keyOf<Key>(*next)) : std::nullopt;
}

/// Removes one key after another through the owner's `del`, so that each removal notifies.
template <class Key, class Owner, class Collection, class Del>
void delAll(Owner& owner, const Collection& collection, Del del) {
  const Ptr<const PtrInterface> alive = &owner;
  for (auto at = collection.begin(); at; ++at) (owner.*del)(keyAt<Key>(at));
}

// Members.

template <class T>
String argumentText(const T& value) {
  if constexpr (CountedPointer<T>) {
    return objectText(toRaw(value).get());
  } else if constexpr (requires { valueToStrep(value); }) {
    return valueToString(value);
  } else {
    return "(unprintable)";
  }
}

[[noreturn, gnu::cold]] void throwReinstantiation(const PtrInterface& member, const char* parameter,
                                                  const String& given, const String& held);

template <class T, class... Args>
[[gnu::cold]] void refuseReinstantiation(const T& member, std::size_t index, const Args&... args) {
  member.kelWithArguments([&]<class... Held>(const Held&... held) {
    const String givenTexts[] = {argumentText(static_cast<Held>(args))...};
    const String heldTexts[] = {argumentText(held)...};
    throwReinstantiation(member, T::kelArgumentNames[index], givenTexts[index], heldTexts[index]);
  });
}

template <class Owner, class T, class... Args>
Ptr<T> memberIs(Owner& owner, AttributeId id, MemberMap<T>& members, const MemberKey<T>& key,
                Args&&... args) {
  if (const Ptr<T> existing = members[key]) {
    const std::size_t index = firstDifference(*existing, key, args...);
    if (index != kNoDifference) refuseReinstantiation(*existing, index, key, args...);
    return existing;
  }
  const Ptr<T> created = allocate<T>(key, std::forward<Args>(args)...);
  // The constructor may have led, through some handler, to this very call for the same key.
  if (T* const existing = members[key]) return existing;
  adopt(owner, id, *created);
  members.newMember(created);
  notify(&owner, id, key);
  return created;
}

template <class Owner, class T>
Ptr<T> memberDel(Owner& owner, AttributeId id, MemberMap<T>& members, const MemberKey<T>& key) {
  const Ptr<T> removed = members[key];
  if (!removed) return nullptr;
  members.deleteMember(removed);
  orphan(owner, *removed);
  retire(*removed);
  notify(&owner, id, key);
  return removed;
}

// Plain values.

template <class V, class Collection, class Key>
V valueAt(const Collection& collection, const Key& key) {
  const V* const value = collection.find(key);
  return value ? *value : V();
}

/// Whether the collection changed.
template <class Collection, class Key, class V>
bool valueIs(Collection& collection, const Key& key, const V& value) {
  if (V* const held = collection.find(key)) return assign(*held, value);
  collection.newMember(key, value);
  return true;
}

template <class V, class Owner, class Collection, class Key>
V valueDel(Owner& owner, Collection& collection, const Key& key,
           void (Owner::*changed)(const Key&)) {
  std::optional<V> removed = collection.deleteMember(key);
  if (!removed) return V();
  (owner.*changed)(key);
  return std::move(*removed);
}

}  // namespace Kel::Kit
