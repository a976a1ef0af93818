#pragma once

#include <optional>
#include <string_view>

#include "platform/Kel/AttrLog/Protocol.h"

namespace Kel::NboAttrLog {

/// Reads the items of one inbound record, which it does not own. A read or a seek that would leave
/// the record raises ProtocolException.
class In {
 public:
  explicit In(std::string_view items) : items_(items) {}

  /// An integer or an enumeration.
  template <class Number>
  Number next() {
    return static_cast<Number>(nextBits(sizeof(Number)));
  }
  U64 nextBits(std::size_t width);
  EntityId nextEntityId() { return next<EntityId>(); }
  std::string_view nextString();
  std::string_view nextBytes(std::size_t count);

  std::size_t position() const { return position_; }
  void positionIs(std::size_t position);

  /// Refuses a record that has items left. To be called before the record takes effect.
  void finish() const;

 private:
  std::string_view items_;
  std::size_t position_ = 0;
};

struct Record {
  RecordContext context;
  In items;  // Those between the transaction tokens.
};

/// Takes the first frame off `stream`; nothing until all of it is there.
std::optional<Record> takeRecord(std::string_view& stream);

}  // namespace Kel::NboAttrLog
