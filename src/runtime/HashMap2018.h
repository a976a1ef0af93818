// A hash collection of plain keys and values, which lie side by side in one block for each bucket.

#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/HashMap2018Generic.h"
#include "runtime/IteratorEnd.h"
#include "runtime/KeyValuePair.h"

namespace Kel {

/// T is the node. Where V points to an object whose fwkKey() is the key, T may be V itself.
///
/// The pointers it returns are good until the next insertion or deletion.
template <class Key, class V, class T = KeyValuePair<Key, V>>
class HashMap2018 final : public HashMap2018Generic {
 public:
  class IteratorConst;

  HashMap2018() : HashMap2018Generic(vt_) {}

  /// Null when the key is absent. The value may be changed in place.
  V* find(const Key& key) { return valueIn(typed(lookupNodeG(hashed(key)))); }
  const V* find(const Key& key) const { return valueIn(typed(lookupNodeG(hashed(key)))); }
  bool contains(const Key& key) const { return find(key) != nullptr; }

  /// The first node behind `key`, whether or not that is present; null at the end.
  const T* firstAfter(const Key& key) const { return typed(nodeAfterG(hashed(key))); }

  /// The key must be absent.
  void newMember(Key key, V value) {
    T node = makeNode(key, std::move(value));
    newMemberG(hashed(key), reinterpret_cast<Node*>(&node));
  }

  /// Returns the value that the key had, if it was present.
  std::optional<V> deleteMember(const Key& key) {
    MemberDelReturnType removed;
    removed.found = deleteMemberG(hashed(key), reinterpret_cast<Node*>(&removed.node));
    if (!removed.found) return std::nullopt;
    return std::move(*valueIn(&removed.node));
  }

  IteratorConst begin() const { return IteratorConst(this); }
  IteratorEnd end() const { return {}; }

 private:
  /// Room for a removed node.
  struct MemberDelReturnType {
    MemberDelReturnType() {}
    ~MemberDelReturnType() {
      if (found) node.~T();
    }

    bool found = false;
    union {
      T node;
    };
  };

  static KeyAndRhash hashed(const Key& key) { return HashHelper::keyAndRhash(key); }
  static T* typed(Node* node) { return reinterpret_cast<T*>(node); }

  static T makeNode(const Key& key, V&& value) {
    if constexpr (std::is_same_v<T, V>) {
      return std::move(value);
    } else {
      return {key, std::move(value)};
    }
  }

  static V* valueIn(T* node) {
    if constexpr (std::is_same_v<T, V>) {
      return node;
    } else {
      return node ? &node->value : nullptr;
    }
  }

  static constexpr HashMap2018VTable vt_ = HashMap2018VTable::Impl<T, Key>::table();
};

template <class Key, class V, class T>
class HashMap2018<Key, V, T>::IteratorConst : public HashMap2018IteratorGeneric {
 public:
  explicit IteratorConst(const HashMap2018* map = nullptr) : HashMap2018IteratorGeneric(map) {}
  /// Starts at `key`, or behind the place where it would be.
  IteratorConst(const HashMap2018* map, const Key& key)
      : HashMap2018IteratorGeneric(map, hashed(key)) {}

  /// The node as it was found. It stays readable until the iterator moves, deleted or not.
  const T& operator*() const { return *typed(currNodeMaybeStale()); }
  const T* operator->() const { return &**this; }

  /// The node that has the current key now; null if that has been deleted.
  const T* current() const { return typed(currNodeNonStale()); }

  IteratorConst& operator++() {
    advance();
    return *this;
  }
};

}  // namespace Kel
