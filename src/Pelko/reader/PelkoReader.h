/*
 * Turns typed map calls into calls on a TableReader, which handles serialised bytes only. A lookup
 * or iteration step passes the key's address and hash with a buffer; the table leaves the
 * serialised value there and returns its length, from which deliver() builds a V. Until
 * initialize() has succeeded, and again after detach(), reads find nothing.
 */
#pragma once

#include <string>

#include "Pelko/PelkoBase.h"
#include "Pelko/reader/TableReader.h"

namespace Pelko {

/// The back end of a map in reader mode. TableReader does the reading; this gives it types.
template <class K, class V, class O = Ops<K, V>>
class PelkoReader final : public PelkoBase<K, V, O> {
 public:
  PelkoReader(Dravo::Platform::DebugHandler& handler, const std::string& name, const O& ops)
      : PelkoBase<K, V, O>(ops), table_(handler, name, kStoredForm<O>) {}

  TableReader& table() const { return table_; }

  bool initialize() override { return table_.initialize(); }
  void detach() override { table_.detach(); }

  const V& lookup(const K& key, bool& found, void* out) const override {
    // A copy, since the caller may have the key from `out`.
    const K sought = key;
    void* const buffer = out ? out : ops_.scratchBuffer();
    V& value = ops_.scratchValue();
    // Cleared before the read, so it is already false if table_.lookup() throws.
    found = false;
    found = deliver(table_.lookup(&sought, O::hash(sought), buffer), buffer, value);
    return found ? value : O::defaultValue();
  }

  bool first(V& value, IterHint& hint) const override {
    if (deliver(table_.first(ops_.scratchBuffer(), hint), ops_.scratchBuffer(), value)) return true;
    value = O::defaultValue();
    return false;
  }
  // `key` is not copied here, so it must not lie in the scratch buffer, which a walk fills while
  // it still compares with the key. At the end `value` keeps what it had, whereas first() resets
  // it to the default.
  bool next(const K& key, V& value, IterHint& hint) const override {
    void* const buffer = ops_.scratchBuffer();
    return deliver(table_.next(&key, O::hash(key), buffer, hint), buffer, value);
  }

  U32 members() const override { return table_.members(); }
  U32 minSize() const override { return 0; }
  U32 maxSize() const override { return table_.maxSize(); }
  U32 capacity() const override { return table_.capacity(); }
  PelkoType type() const override { return PelkoType::reader; }
  Reader::Counters readerCounters() const override { return table_.readerCounters(); }
  bool quiesced() const override { return table_.initialized(); }
  RootPath rootPath() const override { return table_.rootPath(); }
  std::string pelkoName() const override { return table_.rootPath().pelkoName(); }
  int mountStatus() const override { return table_.initialized(); }
  SharedMem::FenixId fenixId() const override { return table_.fenixId(); }

  void validateVersionAnchor() const override { table_.cacheVersionAnchor().validate(); }
  Mem::CacheVersionAnchor getCacheVersionAnchor() const override {
    return table_.cacheVersionAnchor().cacheAnchor();
  }

 private:
  using PelkoBase<K, V, O>::ops_;

  static bool deliver(TableReader::Length length, const void* buffer, V& value) {
    // Without a length the buffer may hold leftovers of an abandoned attempt, so `value` is left
    // alone.
    if (length) O::deserialize(value, buffer, *length);
    return length.has_value();
  }

  /// Reading changes its mappings, counters and anchor, but nothing that a caller could tell.
  mutable TableReader table_;
};

}  // namespace Pelko
