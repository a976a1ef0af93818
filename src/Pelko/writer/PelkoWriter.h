/*
 * Puts typed keys and values in front of a table writer that takes untyped pointers. Lookups fill
 * the scratch value of the ops object, while a direct write has a pending key and value of its
 * own. directWrite() or directUpdate() prepares that pending value, the caller edits it in place,
 * and directCommit() checks that its key is unchanged before it hands over to the table.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Pelko/PelkoBase.h"
#include "Pelko/writer/TableWriter.h"
#include "base/Assert.h"

namespace Pelko {

/// The back end of a table in writer mode. It adds the types to TableWriter, which does the work.
template <class K, class V, class O = Ops<K, V>>
class PelkoWriter : public PelkoBase<K, V, O> {
 public:
  PelkoWriter(Dravo::Platform::DebugHandler& handler, std::string_view name,
              const MapDescriptor& descriptor, const O& ops, std::string classType)
      : PelkoBase<K, V, O>(ops),
        table_(handler, name, descriptor, TableTypeOf<O>::kType, std::move(classType)) {}

  /// True, or throws.
  bool initialize() override {
    table_.initialize();
    return true;
  }
  void detach() override { table_.detach(); }
  bool validate() override { return table_.validate(); }
  bool validateFiles() override {
    table_.validateFiles();
    return true;
  }
  void cleanup() override { table_.cleanup(); }

  void* write(const V& value, bool copyValue) override {
    const K key = O::key(value);
    return table_.write(&key, &value, copyValue);
  }
  bool remove(const K& key, V& value) override {
    const K copy = key;  // `key` may lie inside `value`
    return table_.remove(&copy, &value);
  }

  const V& lookup(const K& key, bool& found, void* out) const override {
    // The result refers to this scratch value, so a caller that needs it beyond the next lookup
    // has to copy it.
    V& value = this->ops_.scratchValue();
    // Set first, so that a lookup that throws does not leave an old true behind.
    found = false;
    found = table_.lookup(&key, &value, out);
    return found ? value : O::defaultValue();
  }
  bool first(V& value, IterHint& hint) const override { return table_.first(&value, hint); }
  bool next(const K& key, V& value, IterHint& hint) const override {
    // As in remove(), the key may be part of the value that is about to be filled.
    const K copy = key;
    return table_.next(&copy, &value, hint);
  }

  V* directWrite(const K& key) override {
    // Before the pending value is overwritten.
    table_.requireIdle("directWrite", &key);
    // Copied first, because `key` may lie inside the pending value, which the next assignment
    // replaces. That value is then built from the key alone and keeps nothing of an earlier direct
    // write.
    directKey_ = key;
    *directValue_ = V(directKey_);
    table_.directWrite(&directKey_, directValue_.get());
    return directValue_.get();
  }
  V* directUpdate(const K& key) override {
    if (!table_.directUpdate(&key, directValue_.get())) return nullptr;
    // Noted once the value has been filled in, as the key that directCommit() compares with. A
    // null result leaves the earlier key as it was.
    directKey_ = O::key(*directValue_);
    return directValue_.get();
  }
  void directCommit() override {
    // The caller edits through a plain pointer and could change the key too, but the table has
    // been working with the key noted at the start. With nothing pending there is no value to
    // compare.
    DRAVO_ASSERT(!table_.directPending() || O::equal(O::key(*directValue_), directKey_),
                 "PelkoWriter::directCommit() the value for key:", O::keyText(directKey_),
                 " has become:", O::valueText(*directValue_));
    table_.directCommit();
  }

  U32 members() const override { return table_.slots().members(); }
  U32 minSize() const override { return table_.slots().minSize(); }
  U32 maxSize() const override { return table_.slots().maxSize(); }
  U32 capacity() const override { return table_.slots().capacity(); }
  PelkoType type() const override { return PelkoType::writer; }
  Writer::Counters writerCounters() const override { return table_.counters(); }

  U64 sequence() const override { return table_.queue().sequence(); }
  bool clientQuiesced(const std::string& readerName) const override {
    return table_.queue().clientQuiesced(readerName);
  }
  bool quiesced() const override { return table_.queue().quiesced(); }

  RootPath rootPath() const override { return table_.rootPath(); }
  std::string pelkoName() const override { return table_.rootPath().pelkoName(); }
  int mountStatus() const override { return table_.mountStatus(); }
  SharedMem::FenixId fenixId() const override { return table_.fenixId(); }
  void validateVersionAnchor() const override { table_.slots().versionAnchor().validate(); }

 private:
  // The value of a direct write has an object of its own, which no lookup overwrites.
  K directKey_{};
  // Like directKey_, declared before table_, which is given pointers to both and is therefore
  // destroyed first. The object is assigned to but never replaced, so the pointer handed to
  // callers stays the same.
  const std::unique_ptr<V> directValue_ = std::make_unique<V>(K{});
  TableWriter table_;
};

}  // namespace Pelko
