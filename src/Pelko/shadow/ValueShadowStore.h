#pragma once

#include <vector>

#include "Pelko/Notify.h"
#include "Pelko/Operations.h"
#include "Pelko/shadow/ShadowStore.h"

namespace Pelko {

/// The store that keeps a copy of every value, at the price of one for each slot of the table, and
/// answers without reading the writer's files. It reports through `onValue`, and stays silent about
/// a value that has only moved or that a resynchronisation finds as it was. `V` needs `==`.
template <class K, class V, class O = Ops<K, V>>
class ValueShadowStore final : public ShadowStore {
 public:
  /// `callbacks` last until silence().
  ValueShadowStore(ShadowCore& shadow, const O&, const Notify<K, V>& callbacks)
      : ShadowStore(shadow, kStoredForm<O>), callbacks_(callbacks) {}

  /// The value held, until the store next changes; null if the key is absent. `out` is not used.
  const V* lookup(const K& key, void* /*out*/) const {
    const Location location = locate(&key);
    if (location.storedForm) return &incoming_;
    return location.slot ? &values_[indexOf(*location.slot)] : nullptr;
  }

  bool first(U32 bucket, V& value, IterHint& hint) const {
    return deliver(firstSlot(bucket), value, hint);
  }
  bool next(const K& key, V& value, IterHint& hint) const {
    return deliver(slotAfter(&key, hint), value, hint);
  }

 private:
  void keyWritten(const Written& written) override {
    O::deserialize(incoming_, written.storedForm, written.storedLength);
    const bool mayBeOld =
        written.previous && (written.resync || *written.previous != written.slotIndex);
    const bool changed = !mayBeOld || !(values_[*written.previous] == incoming_);
    values_[written.slotIndex] = incoming_;
    if (changed) callbacks_.onValue(incoming_);
  }
  void keyRemoved(const void* key) override { callbacks_.onKeyRemoved(O::storedKey(key)); }
  void numSlotsIs(U32 numSlots) override {
    values_.resize(numSlots, O::defaultValue());
    values_.shrink_to_fit();
  }

  bool deliver(const KeyShadowSlot* slot, V& value, IterHint& hint) const {
    if (slot) hint.slot = indexOf(*slot);
    value = slot ? values_[hint.slot] : O::defaultValue();
    return slot != nullptr;
  }

  const Notify<K, V>& callbacks_;
  /// By slot index. The value of an empty slot means nothing.
  std::vector<V> values_;
  /// The value being applied. A callback gets this one, which outlasts a flush.
  V incoming_ = O::defaultValue();
};

}  // namespace Pelko
