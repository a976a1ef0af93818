#pragma once

#include <cstring>

#include "Pelko/Notify.h"
#include "Pelko/Operations.h"
#include "Pelko/shadow/ShadowCore.h"
#include "Pelko/shadow/ShadowStore.h"
#include "platform/Mem/Fenix.h"
#include "platform/Mem/SharedMemWrapper.h"

namespace Pelko {

/// The store that keeps keys only, and reads a value from the writer's files when it is asked for.
/// A key whose slot has changed in a way that the shadow has not heard of yet counts as absent.
template <class K, class V, class O = Ops<K, V>>
class KeyShadowStore final : public ShadowStore {
 public:
  /// `ops` and `callbacks` last until silence().
  KeyShadowStore(ShadowCore& shadow, const O& ops, const Notify<K, V>& callbacks)
      : ShadowStore(shadow, kStoredForm<O>),
        ops_(ops),
        callbacks_(callbacks),
        fenix_(debugHandler(), shadow.rootPath(), SharedMem::FenixFile::FENIX_NAME, false) {}

  bool initialize() override {
    if (fenix_.attach(Mem::pageSize_, Mem::Mode::readOnly)) return ShadowStore::initialize();
    DRAVO_TRACE(debugHandler(), 0,
                "KeyShadowStore::initialize() failed to map fenix: ", fenix_.getFilename());
    return false;
  }
  void flush() override {
    DRAVO_TRACE(debugHandler(), 5, "KeyShadowStore::flush()");
    fenix_.detach();
    ShadowStore::flush();
  }
  std::size_t fenixMappedSize() const override { return fenix_.mappedSize(); }

  /// Null if the key is absent. See PelkoBase::lookup() for `out`.
  const V* lookup(const K& key, void* out) const {
    const Location location = locate(&key);
    V& value = ops_.scratchValue();
    if (location.storedForm) {
      if (out) std::memcpy(out, location.storedForm, location.storedLength);
      O::deserialize(value, location.storedForm, location.storedLength);
      return &value;
    }
    void* const buffer = out ? out : ops_.scratchBuffer();
    const Length length = location.slot ? readValue(*location.slot, buffer) : std::nullopt;
    if (!length) return nullptr;
    O::deserialize(value, buffer, *length);
    return &value;
  }

  bool first(U32 bucket, V& value, IterHint& hint) const {
    return deliverFrom(firstSlot(bucket), value, hint);
  }
  bool next(const K& key, V& value, IterHint& hint) const {
    return deliverFrom(slotAfter(&key, hint), value, hint);
  }

 private:
  void keyWritten(const Written& written) override {
    callbacks_.onKey(O::storedKey(written.storedForm));
  }
  void keyRemoved(const void* key) override { callbacks_.onKeyRemoved(O::storedKey(key)); }

  bool deliverFrom(const KeyShadowSlot* slot, V& value, IterHint& hint) const {
    const Length length = readFrom(slot, ops_.scratchBuffer(), hint);
    if (length) {
      O::deserialize(value, ops_.scratchBuffer(), *length);
    } else {
      value = O::defaultValue();
    }
    return length.has_value();
  }

  const O& ops_;
  const Notify<K, V>& callbacks_;
  Mem::SharedMemWrapper fenix_;
};

}  // namespace Pelko
