#pragma once

#include <map>

#include "runtime/Allocate.h"
#include "runtime/BaseIterator.h"
#include "runtime/IteratorEnd.h"

namespace Kel {

/// A map in the order of its keys, whose iterators survive any change of it.
template <class K, class V>
class RbTreeMap {
 public:
  struct Record : PtrInterface {
    explicit Record(const K& recordKey) : key(recordKey) {}
    const K key;
    V value{};
  };

  class IteratorConst : public BaseIteratorConst<Record, RbTreeMap> {
   public:
    IteratorConst() = default;
    explicit IteratorConst(const RbTreeMap* map)
        : IteratorConst::BaseIteratorConst(map, map->recordAt(map->records_.begin())) {}
  };

  U32 size() const { return static_cast<U32>(records_.size()); }
  bool empty() const { return records_.empty(); }

  /// Null when the key is absent.
  const V* find(const K& key) const {
    const Record* const record = recordAt(records_.find(key));
    return record ? &record->value : nullptr;
  }

  /// The value under `key`, which starts at zero if it was absent.
  V& memberIs(const K& key) {
    auto at = records_.find(key);
    if (at == records_.end()) at = records_.emplace(key, allocate<Record>(key)).first;
    return at->second->value;
  }

  /// False if the key was absent.
  bool deleteMember(const K& key) { return !records_.extract(key).empty(); }

  IteratorConst begin() const { return IteratorConst(this); }
  IteratorEnd end() const { return {}; }

 private:
  friend class BaseIteratorConst<Record, RbTreeMap>;
  using Records = std::map<K, Ptr<Record>>;

  const Record* recordAt(typename Records::const_iterator at) const {
    return at == records_.end() ? nullptr : at->second.get();
  }
  const Record* successor(const Record& record) const {
    return recordAt(records_.upper_bound(record.key));
  }
  const IteratorList& iterators() const { return iterators_; }

  Records records_;
  IteratorList iterators_;
};

}  // namespace Kel
