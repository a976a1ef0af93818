// A table in shared memory, as one process sees it. One process writes; any number read.
//
//     Pelko::PelkoMap<U64, Route> routes("routing/routes");
//     routes.init(descriptor);      // its mode: writer, reader or keyshadow
//     routes.safeWrite(route);      // in the writer
//     bool found;
//     const Route& route = routes.safeLookup(prefix, found);
//
// Operations.h says what the key and value types provide; ControlBase.h has the operations that do
// not depend on them. Damaged files never reach a reader's caller: the read finds nothing, and the
// map detaches until it can attach again. In the writer they are a CorruptionDetectedException.

#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Pelko/ControlBase.h"
#include "Pelko/Notify.h"
#include "Pelko/Operations.h"
#include "Pelko/PelkoBaseDummy.h"
#include "Pelko/PelkoTemporary.h"
#include "Pelko/reader/PelkoReader.h"
#include "Pelko/shadow/PelkoShadow.h"
#include "Pelko/writer/PelkoWriter.h"

namespace Pelko {

template <class K, class V, class O = Ops<K, V>>
class PelkoMap : public ControlBase {
 public:
  using Callbacks = Notify<K, V>;
  class BaseIterator;
  class IteratorConst;

  /// An empty table that refuses writes, until init(). Nothing is created or mapped.
  explicit PelkoMap(std::string name) : ControlBase(std::move(name)) {
    backEndIs(PelkoMap::newPlaceholder(nullptr));
  }
  ~PelkoMap() override { release(); }

  /// They take effect as init() says; at once, if the map has got that far.
  void callbacksIs(Callbacks callbacks) {
    pending_ = std::make_shared<const Callbacks>(std::move(callbacks));
    if (initialized()) activateCallbacks();
  }

  /// The key's value, valid until the next read of this map, or the default value if it is absent.
  /// See PelkoBase::lookup() for `out`.
  const V& safeLookup(const K& key, bool& found, void* out = nullptr) const {
    return read(found, [&]() -> const V& { return table().lookup(key, found, out); });
  }
  /// The same, but a key shadow looks in the writer's files and not among the keys it has heard of.
  const V& directLookup(const K& key, bool& found, void* out = nullptr) const {
    return read(found, [&]() -> const V& { return table().directLookup(key, found, out); });
  }

  /// Throws TableFullException if the key is new and a table of fixed size has no room.
  void safeWrite(const V& value) {
    write("safeWrite", [&] { table().write(value, true); });
  }
  /// True if the key was present; removedValue() is then what it held.
  bool safeRemove(const K& key) {
    return write("safeRemove", [&] { return table().remove(key, removedValue()); });
  }
  V& removedValue() const { return ops_.scratchValue(); }

  /// A new value of that key, to fill in and directCommit() before any other write.
  V* directWrite(const K& key) {
    return write("directWrite", [&] { return table().directWrite(key); });
  }
  /// The same with the value that is stored; null, and nothing to commit, if there is none.
  V* directUpdate(const K& key) {
    return write("directUpdate", [&] { return table().directUpdate(key); });
  }

  void mountStatusChanged() override { call(&Callbacks::onMountStatus); }

 private:
  PelkoBase<K, V, O>& table() const { return static_cast<PelkoBase<K, V, O>&>(backEnd()); }

  template <class Read>
  const V& read(bool& found, Read read) const {
    try {
      return read();
    } catch (const Dravo::CorruptionDetectedException& corruption) {
      found = false;
      readFailed(corruption);
      return O::defaultValue();
    }
  }

  template <class Write>
  auto write(const char* operation, Write write) {
    try {
      return write();
    } catch (const Dravo::CorruptionDetectedException& corruption) {
      writeFailed(operation, corruption);
    }
  }

  /// Holds on to the callbacks while one runs, since it may replace them or destroy the map.
  template <class Callback, class... Arguments>
  void call(Callback Callbacks::*callback, const Arguments&... arguments) const {
    const std::shared_ptr<const Callbacks> callbacks = active_;
    ((*callbacks).*callback)(arguments...);
  }

  void collectionChanged() override { call(&Callbacks::onCollection); }
  void activateCallbacks() override {
    active_ = advertised() ? pending_
                           : std::make_shared<const Callbacks>(
                                 Callbacks{.onMountStatus = pending_->onMountStatus});
  }

  std::unique_ptr<BackEnd> newPlaceholder(std::unique_ptr<BackEnd> held) const override {
    return std::make_unique<PelkoBaseDummy<K, V, O>>(debugHandler(), tableName(), ops_,
                                                     std::move(held));
  }
  std::unique_ptr<BackEnd> newTemporary(Dravo::Platform::DebugHandler& handler) const override {
    return std::make_unique<PelkoTemporary<K, V, O>>(handler, tableName(), ops_);
  }
  std::unique_ptr<BackEnd> newWriter(const MapDescriptor& descriptor) const override {
    return std::make_unique<PelkoWriter<K, V, O>>(debugHandler(), tableName(), descriptor, ops_,
                                                  classType());
  }
  std::unique_ptr<BackEnd> newReader() const override {
    return std::make_unique<PelkoReader<K, V, O>>(debugHandler(), tableName(), ops_);
  }
  std::unique_ptr<BackEnd> newShadow(ShadowOptions options) override {
    return std::make_unique<PelkoShadow<K, V, O>>(debugHandler(), tableName(), ops_, *this, relay_,
                                                  options);
  }
  std::string valueTypeName() const override { return O::valueTypeName(); }

  const O ops_{};
  /// The owner's callbacks, and those of them that are in effect.
  std::shared_ptr<const Callbacks> pending_ = std::make_shared<const Callbacks>();
  std::shared_ptr<const Callbacks> active_ = pending_;
  /// What a shadow calls: it leads to whichever callbacks are in effect at the time.
  const Callbacks relay_{
      .onValue = [this](const V& value) { call(&Callbacks::onValue, value); },
      .onKey = [this](const K& key) { call(&Callbacks::onKey, key); },
      .onKeyRemoved = [this](const K& key) { call(&Callbacks::onKeyRemoved, key); }};
};

/// Steps through a map; see PelkoBase::first(). Damage ends the iteration.
template <class K, class V, class O>
class PelkoMap<K, V, O>::BaseIterator {
 public:
  explicit BaseIterator(const PelkoMap* map) : map_(map) {}

  bool first(V& value) const {
    return step([&] { return map_->table().first(value, hint_); });
  }
  bool next(const K& key, V& value) const {
    return step([&] { return map_->table().next(key, value, hint_); });
  }

 private:
  template <class Step>
  bool step(Step step) const {
    try {
      return map_ && step();
    } catch (const Dravo::CorruptionDetectedException& corruption) {
      map_->readFailed(corruption);
      return false;
    }
  }

  const PelkoMap* map_;
  mutable IterHint hint_;
};

/// `for (Map::IteratorConst entry(&map); entry; ++entry) use(*entry);`
///
/// It holds a copy of the value, so the table may change under it. Every key that is present from
/// start to end comes up once.
template <class K, class V, class O>
class PelkoMap<K, V, O>::IteratorConst {
 public:
  /// On the first entry. A null map has none.
  explicit IteratorConst(const PelkoMap* map) : base_(map) { valid_ = base_.first(value_); }
  /// On the key's entry or, if it is absent, on the one that would follow it.
  IteratorConst(const PelkoMap* map, const K& key) : base_(map) {
    if (map) value_ = map->safeLookup(key, valid_);
    if (!valid_) valid_ = base_.next(key, value_);
  }

  explicit operator bool() const { return valid_; }
  const V& operator*() const { return value_; }
  const V* operator->() const { return &value_; }
  K key() const { return O::key(value_); }

  IteratorConst& operator++() {
    valid_ = valid_ && base_.next(key(), value_);
    return *this;
  }

 private:
  BaseIterator base_;
  V value_ = O::defaultValue();
  bool valid_ = false;
};

}  // namespace Pelko
