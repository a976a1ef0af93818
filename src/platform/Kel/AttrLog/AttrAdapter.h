#pragma once

#include "platform/Kel/AttrLog/Demuxer.h"
#include "platform/Kel/AttrLog/StreamAdapter.h"

namespace Kel::NboAttrLog {

/// The part of a stream adapter that carries one attribute.
class AttrAdapter {
 public:
  AttrAdapter(StreamAdapter& owner, const KelAttr& attr) : owner_(owner), attr_(attr) {}
  AttrAdapter(const AttrAdapter&) = delete;
  AttrAdapter& operator=(const AttrAdapter&) = delete;
  virtual ~AttrAdapter() = default;

  const KelAttr& attr() const { return attr_; }
  S32 id() const { return static_cast<S32>(attr_.id); }

  /// True for the one notification that the record being applied causes. What a handler changes
  /// in answer to it is a change like any other.
  virtual bool absorbsEcho(const void* /*key*/) { return std::exchange(echoExpected_, false); }

  /// Writes a local change, or leaves it to a flow-out. `key` is null unless this is a collection.
  virtual void handleChange(const void* key) = 0;

  virtual void oweEverything() = 0;
  virtual bool isDirty() const = 0;
  /// Writes what was dirty when the pass came here. False if it must be called again for the rest.
  virtual bool flowOut() = 0;

  virtual void deserialize(Record& record) = 0;
  virtual void handleTransaction(AttrTransactionType) {}

  virtual void makeMembersWritable() {}

 protected:
  /// The scope in which an inbound change is made.
  class FlowIn {
   public:
    explicit FlowIn(AttrAdapter& adapter) : adapter_(adapter) { adapter_.echoExpected_ = true; }
    ~FlowIn() { adapter_.echoExpected_ = false; }

   private:
    AttrAdapter& adapter_;
  };

  bool echoExpected() const { return echoExpected_; }
  /// Says on standard error that `subject` stays behind, being too long for a record.
  void reportTooLong(std::string_view subject) const;

  Entity& entity() const { return owner_.entity(); }
  Demuxer& demuxer() const { return owner_.demuxer(); }

  RecordContext context(U32 qualifier = kPlain, U8 state = kWhole) const {
    return {owner_.entityId(), id(), qualifier, state};
  }
  void sendTransactionMarker(AttrTransactionType type) { demuxer().send(context(kMarker), type); }

  StreamAdapter& owner_;
  const KelAttr& attr_;

 private:
  bool echoExpected_ = false;
};

}  // namespace Kel::NboAttrLog
