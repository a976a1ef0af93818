#pragma once

namespace Kel {

/// What end() of the runtime's collections returns. Their iterators know their own end, where they
/// test false, so a range-for loop stays right while its body changes the collection.
struct IteratorEnd {
  template <class Iterator>
  friend bool operator==(const Iterator& iterator, IteratorEnd) {
    return !iterator;
  }
};

}  // namespace Kel
