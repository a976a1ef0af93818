// A hash collection of counted objects that carry their own key and their own link, so that it
// allocates nothing for a member. An object is in at most one collection for each link it has, and
// its key must not change while it is.

#pragma once

#include "runtime/HashMapGeneric.h"
#include "runtime/IteratorEnd.h"
#include "runtime/String.h"

namespace Kel {

/// Gives a counted type its link: `class Record : public PtrInterface, public HashMapMember`.
class HashMapMember {
  template <class T>
  friend struct HashMapTraits;

  mutable HashMapLink hashMapNext_;
};

/// Where a member keeps its key and its link. A collection may be given another such class.
template <class T>
struct HashMapTraits {
  static decltype(auto) key(const T& member) {
    if constexpr (requires { member.fwkKey(); }) {
      return member.fwkKey();
    } else {
      return member.name();
    }
  }
  static HashMapLink& link(const HashMapMember& member) { return member.hashMapNext_; }
};

template <class T, class Key, class Traits = HashMapTraits<T>>
class HashMapVTable final : public HashMapVTableGeneric {
 public:
  U32 hash(const PtrInterface* member) const override {
    return bitReverse(Traits::key(typed(member)).hash());
  }
  bool keyEquals(const void* key, const PtrInterface* member) const override {
    return *static_cast<const Key*>(key) == Traits::key(typed(member));
  }
  bool keyLessThan(const void* key, const PtrInterface* a, const PtrInterface* b) const override {
    if (b) return Traits::key(typed(b)) < Traits::key(typed(a));
    return !key || *static_cast<const Key*>(key) < Traits::key(typed(a));
  }
  void setNext(PtrInterface* member, PtrInterface* next) const override {
    Traits::link(typed(member)).ptrAssign(next);
  }
  PtrInterface* next(const PtrInterface* member) const override {
    return Traits::link(typed(member)).get();
  }

 private:
  static T& typed(const PtrInterface* member) {
    return *static_cast<T*>(const_cast<PtrInterface*>(member));
  }
};

/// `Key` is Name or String. The plain pointers it returns are good while it holds the member.
template <class T, class Key = Name, class Traits = HashMapTraits<T>>
class HashMap final : public HashMapGeneric {
 public:
  class IteratorConst;
  /// Members are changed through their own setters, so one iterator serves for both.
  using Iterator = IteratorConst;

  HashMap() : HashMapGeneric(kVTable, kMinBuckets) {}

  /// Null when there is no such member.
  T* operator[](const Key& key) const {
    PtrInterface* member = chainOf(bitReverse(key.hash()));
    while (member && !kVTable.keyEquals(&key, member)) member = kVTable.next(member);
    return static_cast<T*>(member);
  }

  /// No member may have its key yet.
  void newMember(const Ptr<T>& member) {
    const Key key = Traits::key(*member);
    newMemberG(member, &key);
  }

  /// The first member behind `key`, whether or not that is present; null at the end.
  T* firstAfter(const Key& key) const {
    IteratorConst at(this, key);
    if (at && kVTable.keyEquals(&key, *at)) at.advance();
    return *at;
  }

  IteratorConst begin() const { return IteratorConst(this); }
  IteratorEnd end() const { return {}; }

 private:
  static constexpr U32 kMinBuckets = 4;
  static constexpr HashMapVTable<T, Key, Traits> kVTable{};
};

/// Visits once every member that stays in the collection throughout, whatever else comes and goes,
/// and keeps its current member alive. It must not be advanced after the collection's end of life.
template <class T, class Key, class Traits>
class HashMap<T, Key, Traits>::IteratorConst {
 public:
  explicit IteratorConst(const HashMap* map = nullptr) : map_(map) {
    if (map_) seated(map_->findNextG(nullptr, &bucket_));
  }

  /// Starts at `key`, or behind the place where it would be.
  IteratorConst(const HashMap* map, const Key& key) : map_(map) {
    if (map_) seated(map_->startAtHash(&key, bitReverse(key.hash()), &bucket_));
  }

  explicit operator bool() const { return current_ != nullptr; }
  /// Null at the end.
  T* operator*() const { return static_cast<T*>(current_.get()); }
  T* operator->() const { return **this; }

  void advance() {
    if (version_ != map_->version()) {
      seated(map_->findNextG(current_.get(), &bucket_));
    } else if (PtrInterface* const next = kVTable.next(current_.get())) {
      current_ = next;
    } else {
      current_ = map_->findNextBucket(&bucket_);
    }
  }

  IteratorConst& operator++() {
    advance();
    return *this;
  }

 private:
  // The version first: releasing the old member may change the collection again.
  void seated(PtrInterface* member) {
    version_ = map_->version();
    current_ = member;
  }

  U32 version_ = 0;
  int bucket_ = -1;
  const HashMap* map_;
  Ptr<PtrInterface> current_;
};

}  // namespace Kel
