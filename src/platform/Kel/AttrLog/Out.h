#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Kel/AttrLog/Protocol.h"

namespace Kel::NboAttrLog {

/// The outbound log of a connection: whole frames that wait for the socket.
class Out {
 public:
  /// With this much waiting, changes merge in flow-outs.
  static constexpr std::size_t kHighWater = 64 << 10;

  /// Appends one record. An item that cannot be written raises an error and leaves nothing behind.
  template <class... Items>
  void record(const RecordContext& context, const Items&... items) {
    const std::size_t start = beginRecord(context);
    try {
      (void)(*this << ... << items);
    } catch (...) {
      bytes_.resize(start);
      throw;
    }
    endRecord(start);
  }

  template <class Number>
  requires std::integral<Number> || std::is_enum_v<Number> Out& operator<<(Number number) {
    return put(static_cast<U64>(number), sizeof number);
  }
  /// Raises the range error for more than kMaxTextSize bytes.
  Out& operator<<(std::string_view text);
  /// The low `width` bytes of `bits`, the most significant first.
  Out& put(U64 bits, std::size_t width);
  /// Items that have been encoded before.
  Out& putEncoded(std::string_view items);

  bool hasRoom() const { return bytes_.size() < kHighWater; }
  std::string_view pending() const { return bytes_; }
  void consume(std::size_t count) { bytes_.erase(0, count); }

 private:
  std::size_t beginRecord(const RecordContext& context);
  void endRecord(std::size_t start);

  std::string bytes_;
};

}  // namespace Kel::NboAttrLog
