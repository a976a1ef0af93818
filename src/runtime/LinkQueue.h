#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "base/Assert.h"
#include "runtime/Allocate.h"
#include "runtime/BaseIterator.h"
#include "runtime/IteratorEnd.h"
#include "runtime/ListLink.h"

namespace Kel {

/// A queue of values, oldest first, each under a position K that rises and wraps around. Any
/// element may be deleted, and iterators survive that. Work at either end takes constant time;
/// elsewhere it takes a walk.
template <class K, class V>
class LinkQueue {
  static_assert(std::is_unsigned_v<K>);

 public:
  class Record : public PtrInterface, private ListLink {
   public:
    Record(K position, V content) : key(position), value(std::move(content)) {}
    const K key;
    V value;

   private:
    friend class LinkQueue;
    mutable U32 bookmarks_ = 0;
  };

  class IteratorConst : public BaseIteratorConst<Record, LinkQueue> {
   public:
    IteratorConst() = default;
    explicit IteratorConst(const LinkQueue* queue)
        : IteratorConst::BaseIteratorConst(queue, queue->front()) {}

    /// Whether some Iterator has its bookmark on the current element.
    bool hasBookmark() const { return *this && (*this)->bookmarks_ != 0; }
  };

  /// Can leave a bookmark on one element, for as long as it lives.
  class Iterator : public IteratorConst {
   public:
    explicit Iterator(LinkQueue* queue) : IteratorConst(queue) {}
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;
    ~Iterator() { bookmarkIs(false); }

    /// Moves the bookmark to the current element, or takes it away.
    void bookmarkIs(bool here) {
      if (bookmark_) --bookmark_->bookmarks_;
      bookmark_ = here ? this->operator->() : nullptr;
      if (bookmark_) ++bookmark_->bookmarks_;
    }

   private:
    Ptr<const Record> bookmark_;
  };

  LinkQueue() = default;
  ~LinkQueue() {
    while (!empty()) remove(front());
  }

  U32 size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// Changes whenever an element comes or goes.
  U32 version() const { return version_; }

  /// Null when the queue is empty.
  const Record* front() const { return recordAt(records_.next()); }

  /// Null when the position is not in the queue. The value may be changed in place.
  V* find(K key) { return valueAt(key); }
  const V* find(K key) const { return valueAt(key); }
  bool contains(K key) const { return find(key) != nullptr; }

  /// The first element behind `key`, whether or not that is present; null at the end.
  const Record* firstAfter(K key) const { return firstFrom(key + 1); }

  /// The position that enq() gives out next.
  K nextKey() const { return nextKey_; }

  /// Appends `value` and returns its position.
  K enq(V value) {
    const K key = nextKey_;
    newMember(key, std::move(value));
    return key;
  }

  /// Inserts at a position that another queue has given out, and that is absent here.
  void newMember(K key, V value) {
    Record* const behind = firstFrom(key);
    DRAVO_ASSERT(!behind || behind->key != key, "the position is taken");
    // The list holds the reference.
    Record* const record = allocate<Record>(key, std::move(value)).release();
    record->linkBefore(behind ? *behind : records_);
    if (empty() || !precedes(key, nextKey_)) nextKey_ = key + 1;
    ++size_;
    ++version_;
  }

  /// Returns the value that was at the position, if there was one.
  std::optional<V> deleteMember(K key) {
    const Record* const record = recordWith(key);
    if (!record) return std::nullopt;
    return remove(record)->value;
  }

  IteratorConst begin() const { return IteratorConst(this); }
  IteratorEnd end() const { return {}; }

 private:
  friend class BaseIteratorConst<Record, LinkQueue>;

  // Right across the wrap, while the queue spans less than half of K's range.
  static bool precedes(K a, K b) { return static_cast<std::make_signed_t<K>>(a - b) < 0; }

  Record* recordAt(ListLink* link) const {
    return link == &records_ ? nullptr : static_cast<Record*>(link);
  }

  // Walks in from the front only if the key is not at or behind the back.
  Record* firstFrom(K key) const {
    Record* record = recordAt(records_.previous());
    if (!record || precedes(record->key, key)) return nullptr;
    if (record->key == key) return record;
    record = recordAt(records_.next());
    while (precedes(record->key, key)) record = recordAt(record->next());
    return record;
  }

  Record* recordWith(K key) const {
    Record* const record = firstFrom(key);
    return record && record->key == key ? record : nullptr;
  }

  V* valueAt(K key) const {
    Record* const record = recordWith(key);
    return record ? &record->value : nullptr;
  }

  Ptr<const Record> remove(const Record* record) {
    const_cast<Record*>(record)->unlink();
    --size_;
    ++version_;
    return Ptr<const Record>::adopt(record);
  }

  const Record* successor(const Record& record) const {
    return record.linked() ? recordAt(record.next()) : firstAfter(record.key);
  }
  const IteratorList& iterators() const { return iterators_; }

  ListLink records_;
  IteratorList iterators_;
  K nextKey_ = 0;
  U32 size_ = 0;
  U32 version_ = 0;
};

}  // namespace Kel
