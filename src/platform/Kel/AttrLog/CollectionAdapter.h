// A collection travels key by key. Each record says what a key holds now, or that it is gone.
//
// 1. There is a slot for each key that the peer has, as far as the records so far say.
// 2. A complete copy is a begin marker, a record for every key, and an end marker, at which the
//    receiver deletes the keys that the copy did not confirm. It resumes at a bookmark, and a key
//    that changes meanwhile follows it as a dirty key.
// 3. What waits for a stalled peer is bounded: one dirty key for each slot and each present key,
//    and at most kMaxFleetingKeys for keys that came and went.
// 4. A key or value too long for a record is refused by the change that makes it, at once or
//    deferred alike. It stays in the collection, and the records pass it over with a line on
//    standard error.

#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Kel/AttrLog/AttrAdapter.h"
#include "platform/Kel/AttrLog/DirtyKeys.h"
#include "platform/Kel/AttrLog/Value.h"

namespace Kel::NboAttrLog {

class CollectionAdapter : public AttrAdapter {
 public:
  static constexpr std::size_t kMaxFleetingKeys = 1024;

  using AttrAdapter::AttrAdapter;

  bool absorbsEcho(const void* key) final;
  void handleChange(const void* key) final;
  void oweEverything() final { copyOwed_ = true; }
  bool isDirty() const final { return copyOwed_ || !dirtyKeys_.empty(); }
  bool flowOut() final;
  void deserialize(Record& record) final {
    deserializeKey(record.context.attrId < 0, record.items);
  }
  void handleTransaction(AttrTransactionType type) final;
  void makeMembersWritable() final;

  /// Applies the record of one key. What follows the key stands at `payloadOffset` unless that is
  /// 0.
  void deserializeKey(bool deleted, In& in, std::size_t payloadOffset = 0);

 protected:
  struct Key {
    explicit Key(Value key) : value(std::move(key)), encoded(value.encoded()) {}
    const void* raw() const { return value.raw(); }

    Value value;
    std::string encoded;
  };

  class Slot {
   public:
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() { memberIs(nullptr); }

    /// Null in a collection of plain values.
    const Ptr<StreamAdapter>& member() const { return member_; }
    void memberIs(Ptr<StreamAdapter> member);

    bool confirmed = true;  // False from a begin marker until the key's record.

   private:
    Ptr<StreamAdapter> member_;
  };

  /// The scope in which an inbound change of one key is made.
  class KeyFlowIn : FlowIn {
   public:
    KeyFlowIn(CollectionAdapter& adapter, const Key& key) : FlowIn(adapter) {
      adapter.inboundKey_ = &key;
    }
  };

  /// Whether the collection holds, under `key`, something that travels.
  virtual bool holds(const Key& key) const = 0;
  /// Whether the texts of the key's record are short enough for it.
  virtual bool fits(const Key& key) const { return key.value.fits(); }
  /// Writes the record of a key that the collection holds.
  virtual void serialize(const Key& key) = 0;
  virtual void deserializePayload(const Key& key, In& in) = 0;
  /// The inbound change of `key` has been made, and this adapter is being notified of it.
  virtual void handleEcho(const Key&) {}
  virtual void remove(const Key& key) { attr_.del(entity(), key.raw()); }

  /// Creates the key's slot if it has none.
  Slot& confirm(const Key& key);
  const Slot* findSlot(const Key& key) const;
  void sendDeletion(const Key& key);
  void applyDeletion(const Key& key);

 private:
  Key decode(std::string_view encoded) const;
  /// Raises the range error for a key whose record would not fit, unless the key is absent.
  void refuseUnfit(const Key& key) const;
  void serializeOrDelete(const Key& key);
  /// The same for a key whose record is known to fit.
  void sendEntry(const Key& key);
  bool sendCopy();
  bool sendDirtyKeys();
  void deleteUnconfirmed();

  std::unordered_map<std::string, Slot> slots_;
  DirtyKeys dirtyKeys_;
  std::size_t keysLeftInPass_ = 0;
  bool copyOwed_ = false;
  std::optional<Value> bookmark_;    // The last key that the copy under way has visited.
  U32 bookmarkVersion_ = 0;          // Of the collection, when the copy stopped.
  const Key* inboundKey_ = nullptr;  // Valid while an echo is expected.
};

/// A collection of plain values: the value follows its key.
class ValuesAdapter final : public CollectionAdapter {
 public:
  using CollectionAdapter::CollectionAdapter;

 private:
  bool holds(const Key& key) const override;
  bool fits(const Key& key) const override;
  void serialize(const Key& key) override;
  void deserializePayload(const Key& key, In& in) override;

  /// The zero value when the key is absent.
  Value valueAt(const Key& key) const;
};

}  // namespace Kel::NboAttrLog
