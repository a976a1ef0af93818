#pragma once

#include "Pelko/BackEnd.h"
#include "Pelko/Operations.h"
#include "platform/Pelko/IterHint.h"

namespace Pelko {

/// What a map asks of the back end that does its work: the writer, a reader, a shadow or the
/// placeholder. Damage in shared data is thrown as Dravo::CorruptionDetectedException.
template <class K, class V, class O = Ops<K, V>>
class PelkoBase : public BackEnd {
 public:
  /// Stores `value` under its key and returns the address of the stored, serialised bytes. Only
  /// with `copyValue` may it replace a value.
  virtual void* write(const V& /*value*/, bool /*copyValue*/) { refuseAsReadOnly("write"); }
  /// True if the key was present; `value` then receives what it held.
  virtual bool remove(const K&, V& /*value*/) { refuseAsReadOnly("remove"); }

  /// The key's value, valid until the next read, or the default value if it is absent. An `out`
  /// that is not null has room for O::kMaxValueSize bytes; it receives the serialised form of a
  /// value that is found, and holds nothing of use otherwise.
  virtual const V& lookup(const K& key, bool& found, void* out) const = 0;

  /// Iteration is in ascending order of (bit-reversed hash, key), and false at the end. The key
  /// given to next() need not be present, and any hint will do: a good one only saves a search.
  virtual bool first(V& value, IterHint& hint) const = 0;
  virtual bool next(const K& key, V& value, IterHint& hint) const = 0;

  /// A new value of that key, for the caller to fill before directCommit().
  virtual V* directWrite(const K&) { refuseAsReadOnly("write"); }
  /// The stored value of that key, for the caller to change before directCommit(); null if absent.
  virtual V* directUpdate(const K&) { refuseAsReadOnly("write"); }
  /// A lookup in the writer's files that passes by any local index.
  virtual const V& directLookup(const K& key, bool& found, void* out) const {
    return lookup(key, found, out);
  }

 protected:
  explicit PelkoBase(const O& ops) : ops_(ops) {}

  O ops_;
};

}  // namespace Pelko
