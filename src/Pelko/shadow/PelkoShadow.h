#pragma once

#include <memory>
#include <string>

#include "Pelko/Notify.h"
#include "Pelko/PelkoBase.h"
#include "Pelko/shadow/KeyShadowStore.h"
#include "Pelko/shadow/ShadowCore.h"
#include "Pelko/shadow/ShadowOwner.h"

namespace Pelko {

/// The back end of a map in keyshadow mode: a local index of the table's keys, kept current from
/// the writer's notifications, with a callback for every key that is written or removed. Changes
/// of one key may merge, but replaying the callbacks always gives the keys that the shadow holds.
///
/// It may be detached or deleted at any moment, even from its own callbacks. ShadowCore does the
/// work; this gives it types.
template <class K, class V, class O = Ops<K, V>, class Store = KeyShadowStore<K, V, O>>
class PelkoShadow final : public PelkoBase<K, V, O> {
 public:
  /// `owner` and `callbacks` outlive the shadow.
  PelkoShadow(Dravo::Platform::DebugHandler& handler, const std::string& name, const O& ops,
              ShadowOwner& owner, const Notify<K, V>& callbacks, ShadowOptions options)
      : PelkoBase<K, V, O>(ops),
        core_(std::make_shared<ShadowCore>(handler, name, kStoredForm<O>, owner, options)),
        store_(core_->createStore<Store>(ops_, callbacks)) {}
  /// Runs no callback, whatever the options say.
  ~PelkoShadow() override { core_->abandon(); }

  bool initialize() override { return core_->initialize(); }
  void detach() override { core_->detach(); }

  const V& lookup(const K& key, bool& found, void* out) const override {
    const V* const value = store_.lookup(key, out);
    found = value != nullptr;
    return found ? *value : O::defaultValue();
  }
  const V& directLookup(const K& key, bool& found, void* out) const override {
    // A copy, since the caller may have the key from `out`.
    const K sought = key;
    void* const buffer = out ? out : ops_.scratchBuffer();
    const auto length = store_.directLookup(&sought, buffer);
    found = length.has_value();
    if (!found) return O::defaultValue();
    O::deserialize(ops_.scratchValue(), buffer, *length);
    return ops_.scratchValue();
  }
  bool first(V& value, IterHint& hint) const override { return store_.first(0, value, hint); }
  bool next(const K& key, V& value, IterHint& hint) const override {
    return store_.next(key, value, hint);
  }

  U32 members() const override { return core_->counters().members; }
  U32 minSize() const override { return 0; }
  U32 maxSize() const override { return core_->reader().maxSize(); }
  U32 capacity() const override { return core_->reader().capacity(); }
  /// Whichever store it has.
  PelkoType type() const override { return PelkoType::shadow; }
  Reader::Counters readerCounters() const override { return core_->readerCounters(); }

  void notifying(bool enable) override { core_->notifying(enable); }
  void yieldTimeIs(const double& seconds) override { core_->yieldTimeIs(seconds); }
  void sampleIs(U32 sample) override { core_->sampleIs(sample); }

  U64 sequence() const override { return core_->counters().sequence; }
  bool quiesced() const override { return core_->quiesced(); }
  bool connected() const override { return core_->connected(); }

  RootPath rootPath() const override { return core_->rootPath(); }
  std::string pelkoName() const override { return core_->rootPath().pelkoName(); }
  int mountStatus() const override { return core_->mountStatus(); }
  SharedMem::FenixId fenixId() const override { return core_->reader().fenixId(); }

  void validateVersionAnchor() const override { store_.validateVersionAnchor(); }
  Mem::CacheVersionAnchor getCacheVersionAnchor() const override {
    return store_.getCacheVersionAnchor();
  }

 private:
  using PelkoBase<K, V, O>::ops_;

  const std::shared_ptr<ShadowCore> core_;
  Store& store_;
};

}  // namespace Pelko
