// What the queue and the ordered tree have in common. Their elements are counted records, and their
// iterators are registered with them.
//
// 1. An iterator holds its current record, which therefore stays readable after its deletion.
// 2. A collection that dies ends the registration of its iterators; their next step is to the end.

#pragma once

#include "runtime/ListLink.h"
#include "runtime/PtrInterface.h"

namespace Kel {

/// The iterators registered with a collection.
class IteratorList {
 public:
  IteratorList() = default;
  ~IteratorList() {
    while (head_.linked()) head_.next()->unlink();
  }

  void add(ListLink& iterator) const { iterator.linkBefore(head_); }

 private:
  mutable ListLink head_;
};

/// Walks the records of type T of a collection that has `iterators()` and `successor(record)`.
template <class T, class Collection>
class BaseIteratorConst {
 public:
  BaseIteratorConst() = default;
  BaseIteratorConst(const BaseIteratorConst& other) { *this = other; }
  ~BaseIteratorConst() { registration_.unlink(); }

  BaseIteratorConst& operator=(const BaseIteratorConst& other) {
    registerWith(other.collection());
    current_ = other.current_;
    return *this;
  }

  explicit operator bool() const { return current_ != nullptr; }
  const T& operator*() const { return *current_; }
  const T* operator->() const { return current_.get(); }

  BaseIteratorConst& operator++() {
    current_ = collection() ? collection()->successor(*current_) : nullptr;
    return *this;
  }

 protected:
  BaseIteratorConst(const Collection* collection, const T* first) : current_(first) {
    registerWith(collection);
  }

 private:
  const Collection* collection() const { return registration_.linked() ? collection_ : nullptr; }

  void registerWith(const Collection* collection) {
    registration_.unlink();
    collection_ = collection;
    if (collection) collection->iterators().add(registration_);
  }

  ListLink registration_;
  const Collection* collection_ = nullptr;
  Ptr<const T> current_;
};

}  // namespace Kel
