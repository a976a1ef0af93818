// The adapters of attributes that hold one value.

#pragma once

#include <optional>

#include "platform/Kel/AttrLog/AttrAdapter.h"
#include "platform/Kel/AttrLog/Value.h"

namespace Kel::NboAttrLog {

class ScalarAdapter : public AttrAdapter {
 public:
  using AttrAdapter::AttrAdapter;

  void handleChange(const void* key) override;
  void oweEverything() override { dirty_ = true; }
  bool isDirty() const override { return dirty_; }
  bool flowOut() override;
  void deserialize(Record& record) override;

 protected:
  /// Raises the range error for a value that could not be sent, whether now or later.
  virtual void checkFits() const;
  /// Whether the present value is one record that depends on no other.
  virtual bool isSelfContained() const { return true; }
  virtual U32 qualifier() const { return kPlain; }

  /// Stores an inbound value through the attribute's setter.
  void store(const void* raw);
  /// The entity's value of the attribute.
  Value current() const;

  bool dirty_ = false;
};

/// A round of the flush barrier, which leaves after every change that was made before it.
class SyncRoundAdapter final : public ScalarAdapter {
 public:
  using ScalarAdapter::ScalarAdapter;

  void handleChange(const void* key) override;

 private:
  U32 qualifier() const override { return kSyncRound; }
};

/// A long string leaves in parts, and reaches the peer's setter whole. One that changes on its way
/// is finished first, or a string that keeps changing would never arrive.
class StringAdapter final : public ScalarAdapter {
 public:
  using ScalarAdapter::ScalarAdapter;

  bool isDirty() const override { return dirty_ || unsent_; }
  bool flowOut() override;
  void deserialize(Record& record) override;
  void handleTransaction(AttrTransactionType type) override;

 private:
  void checkFits() const override;
  bool isSelfContained() const override { return value().size() <= kStringPartSize; }
  bool isTooLong() const { return value().size() > kMaxStringSize; }
  String value() const;

  std::optional<String::IteratorConst> unsent_;
  String received_;
};

/// A pointer travels as its target's id. A target that is new to the peer is sent first, whole,
/// and may be written only by the end that sent it. One that cannot travel counts as null.
class ReferenceAdapter final : public ScalarAdapter {
 public:
  using ScalarAdapter::ScalarAdapter;

  bool isDirty() const override { return dirty_ || introduction_; }
  bool flowOut() override;
  void deserialize(Record& record) override;

 private:
  void checkFits() const override {}
  bool isSelfContained() const override;
  Ptr<Entity> value() const;
  void send(Ptr<StreamAdapter> target);

  Ptr<StreamAdapter> target_;  // What the peer's attribute points to.
  std::optional<Introduction> introduction_;
};

}  // namespace Kel::NboAttrLog
